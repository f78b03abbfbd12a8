#!/usr/bin/env python3
"""The reference for bench_tarnbell: one check of every mailbox with poplib, sending the
commands Tarnbell sends (USER, PASS, STAT, LAST, UIDL, TOP n 0 for every message, QUIT).
Usage: pop3_check.py HOST PORT USER:PASSWORD ...; prints the seconds the check took."""
import poplib
import sys
import time


def check(host, port, user, password):
    box = poplib.POP3(host, port, timeout=30)
    box.user(user)
    box.pass_(password)
    count, _ = box.stat()
    try:
        box._shortcmd('LAST')
    except poplib.error_proto:
        pass
    box.uidl()
    for number in range(1, count + 1):
        box.top(number, 0)
    box.quit()


def main():
    host, port = sys.argv[1], int(sys.argv[2])
    start = time.perf_counter()
    for account in sys.argv[3:]:
        user, password = account.split(':', 1)
        check(host, port, user, password)
    print(f'{time.perf_counter() - start:.4f}')


if __name__ == '__main__':
    main()
