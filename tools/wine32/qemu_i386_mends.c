/* Preloaded into every process of the 32-bit wine root (its etc/ld.so.preload, which only the
 * root's i386 loader reads) to mend two places where qemu-i386 7.2's user mode differs from the
 * Linux kernel in ways wine depends on. Each mend is a no-op where the kernel's behaviour is
 * already there, so the library is harmless under a qemu that behaves.
 *
 * 1. mmap with MAP_FIXED_NOREPLACE. The kernel maps exactly at the address asked or fails with
 *    EEXIST; qemu takes the address as a hint and maps elsewhere when the range is taken. Wine
 *    reserves its address space at start-up by halving the ranges that fail, and with every
 *    attempt landing somewhere else it ends up in tens of thousands of mmap/munmap pairs (about
 *    a CPU-minute per process). A mapping that does not land where asked is undone here and
 *    fails with EEXIST, as the kernel's does.
 *
 * 2. The trap number of the i386 signal frame. The kernel stores the processor's exception
 *    number (14 page fault, 13 general protection, 6 invalid opcode, ...) in the frame's
 *    trapno; qemu stores -1. Wine's fault handler chooses the Windows exception by that number,
 *    so under qemu every access violation became an illegal instruction and guard pages (which
 *    wine serves from its page-fault path) stopped working. The handlers a process installs for
 *    the fault signals are wrapped so that they see the number the kernel would have stored,
 *    worked out from the signal and its si_code. qemu's error code (read/write, present) is
 *    already right and is left alone.
 *
 * The signal wrapper runs before wine's handler has restored its own thread state: it touches
 * no thread-local storage (no errno, no stack protector; see the build flags) and no libc. */
#define _GNU_SOURCE
#include <errno.h>
#include <signal.h>
#include <stddef.h>
#include <stdint.h>
#include <sys/mman.h>
#include <sys/syscall.h>
#include <ucontext.h>
#include <unistd.h>

#ifndef MAP_FIXED_NOREPLACE
#define MAP_FIXED_NOREPLACE 0x100000
#endif

/* ---- 1. mmap with MAP_FIXED_NOREPLACE ---- */

static void *map_pages(void *addr, size_t length, int prot, int flags, int fd, int64_t offset) {
  if (offset & 4095) {
    errno = EINVAL;
    return MAP_FAILED;
  }
  /* mmap2 takes the offset in 4096-byte pages. */
  long result = syscall(SYS_mmap2, addr, length, prot, flags, fd, (unsigned long)(offset >> 12));
  return result == -1 ? MAP_FAILED : (void *)result;
}

static void *map_as_the_kernel_does(void *addr, size_t length, int prot, int flags, int fd,
                                    int64_t offset) {
  void *mapped = map_pages(addr, length, prot, flags, fd, offset);
  if ((flags & MAP_FIXED_NOREPLACE) && mapped != MAP_FAILED && mapped != addr) {
    syscall(SYS_munmap, mapped, length);
    errno = EEXIST;
    return MAP_FAILED;
  }
  return mapped;
}

void *mmap(void *addr, size_t length, int prot, int flags, int fd, off_t offset) {
  return map_as_the_kernel_does(addr, length, prot, flags, fd, offset);
}

void *mmap64(void *addr, size_t length, int prot, int flags, int fd, off64_t offset) {
  return map_as_the_kernel_does(addr, length, prot, flags, fd, offset);
}

/* ---- 2. The trap number of fault signals ---- */

enum { kTrapDivide = 0, kTrapDebug = 1, kTrapBreakpoint = 3, kTrapOverflow = 4,
       kTrapInvalidOpcode = 6, kTrapProtection = 13, kTrapPageFault = 14, kTrapFpu = 16,
       kTrapAlignment = 17 };

/* The exception the kernel reports with this signal and si_code; -1 when it cannot be told. */
static int kernel_trap_number(int sig, int code) {
  switch (sig) {
  case SIGSEGV: return code == SI_KERNEL ? kTrapProtection : kTrapPageFault;
  case SIGILL: return kTrapInvalidOpcode;
  case SIGBUS: return code == BUS_ADRALN ? kTrapAlignment : -1;
  case SIGTRAP: return code == TRAP_TRACE ? kTrapDebug : kTrapBreakpoint;
  case SIGFPE:
    if (code == FPE_INTDIV) return kTrapDivide;
    if (code == FPE_INTOVF) return kTrapOverflow;
    /* x87 and SSE faults share the si_codes; the x87 number makes wine read the x87 status,
       which is what 32-bit code mostly uses. */
    return kTrapFpu;
  }
  return -1;
}

typedef void (*InfoHandler)(int, siginfo_t *, void *);
static InfoHandler installed[_NSIG];  /* the process's handlers, by signal; written before use */

static int is_fault_signal(int sig) {
  return sig == SIGSEGV || sig == SIGILL || sig == SIGBUS || sig == SIGTRAP || sig == SIGFPE;
}

static void fault_trampoline(int sig, siginfo_t *info, void *context) {
  ucontext_t *uc = context;
  greg_t *trapno = &uc->uc_mcontext.gregs[REG_TRAPNO];
  if (*trapno < 0 || *trapno > 31) {
    int trap = kernel_trap_number(sig, info->si_code);
    if (trap >= 0) *trapno = trap;
  }
  installed[sig](sig, info, context);
}

/* glibc's sigaction under its other exported name: the one this library's sigaction replaces. */
extern int __sigaction(int sig, const struct sigaction *act, struct sigaction *old);

int sigaction(int sig, const struct sigaction *act, struct sigaction *old) {
  if (sig <= 0 || sig >= _NSIG || !is_fault_signal(sig)) return __sigaction(sig, act, old);
  struct sigaction wrapped;
  const struct sigaction *given = act;
  InfoHandler previous = installed[sig];
  if (act && (act->sa_flags & SA_SIGINFO) && act->sa_sigaction) {
    installed[sig] = act->sa_sigaction;
    wrapped = *act;
    wrapped.sa_sigaction = fault_trampoline;
    given = &wrapped;
  }
  int result = __sigaction(sig, given, old);
  if (result != 0 && act) installed[sig] = previous;
  /* The process sees its own handler, never the trampoline. */
  if (result == 0 && old && (old->sa_flags & SA_SIGINFO) && old->sa_sigaction == fault_trampoline)
    old->sa_sigaction = previous;
  return result;
}
