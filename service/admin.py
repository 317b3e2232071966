"""The admin command line."""

import sys


def main(argv):
    print("admin: not available yet", file=sys.stderr)
    return 2
