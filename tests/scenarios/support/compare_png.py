"""Compares two PNG files pixel by pixel (8-bit RGB or RGBA): exit 0 when every pixel is the same,
else 1 with the size difference or the first differing pixel and the number of them."""
import sys

from png_pixels import read_png


def main(actual_path, expected_path):
    try:
        actual = read_png(actual_path)
        expected = read_png(expected_path)
    except (OSError, ValueError) as error:
        print(f'compare_png.py: {error}')
        return 1
    if actual[:2] != expected[:2]:
        print(f'{actual_path} is {actual[0]} x {actual[1]} pixels, {expected_path} {expected[0]} x {expected[1]}')
        return 1
    differing = [(x, y) for y in range(actual[1]) for x in range(actual[0]) if actual[2][y][x] != expected[2][y][x]]
    if differing:
        x, y = differing[0]
        print(f'{len(differing)} pixels differ from {expected_path}; the first at ({x}, {y}): '
              f'{actual[2][y][x]} instead of {expected[2][y][x]}')
        return 1
    return 0


if __name__ == '__main__':
    sys.exit(main(sys.argv[1], sys.argv[2]))
