"""Runs a command while a small HTTP update server of a chosen kind listens on a free port of
127.0.0.1, and names that server in the settings file beside the library under test.

    update_server.py --script SCRIPT --settings FILE -- COMMAND...

The scenario SCRIPT chooses, in its header lines:
    # update-server: KIND [connections N]   the kind of answer (ANSWERS and SPECIAL below) and,
                                            optionally, how many connections the server must see;
    # setting: KEY=VALUE                    a further line of the settings file.
FILE (Kestrune.ini) gets "UpdateServer=127.0.0.1:PORT" and those lines. The command's standard
output and error pass through unchanged, and its exit status is ours, unless the server saw
another number of connections than N (then status 9 and a line on standard error).
The server only ever listens on 127.0.0.1; nothing here contacts anything else.
"""
import argparse
import re
import socket
import subprocess
import sys
import threading

OK = b'HTTP/1.1 200 OK\r\nContent-Type: text/plain\r\nConnection: close\r\n\r\n'

# Each kind: the whole answer (bytes), or a name handled in serve() below.
ANSWERS = {
    'none': OK + b'None',
    'major': OK + b'http://127.0.0.1/quillet/download\nMajor Update:\nQuillet 3 reads JSON too.',
    'minor': OK + b'Minor Update:\nQuillet 2.1 saves faster.',
    'reinstall': OK + b'Reinstall Needed:\nA file of Quillet is damaged.',
    'carriage-return': OK + b'Major Update:\r\nQuillet 3.',
    'not-found': b'HTTP/1.1 404 Not Found\r\nContent-Type: text/plain\r\n\r\nNo such page',
    'huge': OK + b'Minor Update:\n' + b'x' * (4 * 1024 * 1024),
}
SPECIAL = ('never-answers', 'closes-at-once')


def read_request(conn):
    """Reads up to the zero byte the client sends after its request (or until it stops)."""
    data = b''
    conn.settimeout(5)
    try:
        while b'\0' not in data and len(data) < 65536:
            chunk = conn.recv(4096)
            if not chunk:
                break
            data += chunk
    except OSError:
        pass
    return data


def serve(listener, kind, counter, stop):
    while not stop.is_set():
        try:
            conn, _ = listener.accept()
        except OSError:
            return
        counter[0] += 1
        with conn:
            read_request(conn)
            if kind == 'closes-at-once':
                continue  # closed as soon as the request is in, without a byte of answer
            if kind == 'never-answers':
                # Holds the connection open, silent, until the client gives up and closes it.
                conn.settimeout(30)
                try:
                    while conn.recv(4096):
                        pass
                except OSError:
                    pass
                continue
            try:
                conn.sendall(ANSWERS[kind])
                conn.shutdown(socket.SHUT_WR)
            except OSError:
                pass  # the client stopped reading (the huge answer): expected


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument('--script', required=True)
    parser.add_argument('--settings', required=True)
    parser.add_argument('command', nargs=argparse.REMAINDER)
    args = parser.parse_args()
    command = args.command[1:] if args.command[:1] == ['--'] else args.command
    kind, connections, settings = None, None, []
    with open(args.script, encoding='utf-8') as f:
        for line in f.read().splitlines():
            server = re.fullmatch(r'# update-server: ([a-z-]+)(?: connections ([0-9]+))?', line)
            if server:
                kind = server.group(1)
                connections = int(server.group(2)) if server.group(2) else None
            elif line.startswith('# setting: '):
                settings.append(line[len('# setting: '):])
    if kind not in ANSWERS and kind not in SPECIAL:
        parser.error(f'{args.script}: no "# update-server: KIND" line with a known kind')

    listener = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
    listener.bind(('127.0.0.1', 0))
    listener.listen(8)
    port = listener.getsockname()[1]
    with open(args.settings, 'w', newline='\n') as f:
        f.write(f'UpdateServer=127.0.0.1:{port}\n')
        for line in settings:
            f.write(line + '\n')

    counter, stop = [0], threading.Event()
    thread = threading.Thread(target=serve, args=(listener, kind, counter, stop), daemon=True)
    thread.start()
    result = subprocess.run(command, stdout=subprocess.PIPE, stderr=subprocess.PIPE)
    stop.set()
    listener.close()
    sys.stdout.buffer.write(result.stdout)
    sys.stderr.buffer.write(result.stderr)
    if connections is not None and counter[0] != connections:
        sys.stderr.write(f'update_server.py: the server saw {counter[0]} connections, expected {connections}\n')
        return 9
    return result.returncode


if __name__ == '__main__':
    sys.exit(main())
