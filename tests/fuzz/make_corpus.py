#!/usr/bin/env python3
"""Writes the seed corpus of every fuzz target into corpus/<target>/: small inputs that reach
each parser's paths, and the inputs of faults found before (named after what they show).
Inputs a fuzzer finds later are added beside them by hand, with their fix."""

import os
import struct
import sys

HERE = os.path.dirname(os.path.abspath(__file__))


def header(guid, function, ttl, hops, length):
    return guid + bytes([function, ttl, hops]) + struct.pack("<i", length)


def message(function, payload, ttl=7, hops=0, guid=bytes(range(16))):
    return header(guid, function, ttl, hops, len(payload)) + payload


def ggep(*extensions):
    block = b"\xc3"
    for i, (name, data) in enumerate(extensions):
        last = 0x80 if i == len(extensions) - 1 else 0
        block += bytes([last | len(name)]) + name + bytes([0x40 | len(data)]) + data
    return block


SERVENT = bytes(range(0x20, 0x30))
PONG_FIXED = struct.pack("<H", 6346) + bytes([10, 1, 2, 3]) + struct.pack("<ii", 12, 3000)


def query_hit(records, trailer, speed=350):
    payload = bytes([len(records)]) + struct.pack("<H", 6346) + bytes([10, 20, 30, 40])
    payload += struct.pack("<i", speed)
    for index, size, name, extensions in records:
        payload += struct.pack("<II", index, size) + name + b"\0" + extensions + b"\0"
    return message(0x81, payload + trailer + SERVENT)


CORV_TRAILER = b"CORV\x02\x1c\x18" + bytes([0x08, 5, 0, 1, 0]) + struct.pack("<I", 42)
MODERN_RECORD = (5, 123456, b"cloud song.mp3",
                 b"urn:sha1:PLSTHIPQGSSZTS5FJUPAKUZWUGYQYPFB\x1c" + ggep((b"H", b"\x01\x11\x22")))
MODERN_TRAILER = b"GTKG\x04\x1c\x19\x01\x02" + ggep((b"BH", b"\x01"))

PING_GGEP = message(0x00, ggep((b"SCP", b"\x01")), ttl=1)
PONG_GGEP = message(0x01, PONG_FIXED + ggep((b"DU", b"\x10\x27"), (b"VC", b"GTKG\x01"),
                                             (b"UP", b"\x01\x02\x03\x04\x05\x06\x07")))
QUERY_FLAGS = message(0x80, struct.pack("<H", 0x8000) + b"river\0urn:\0", ttl=3)
BYE = message(0x02, struct.pack("<H", 200) + b"Shutting down\0", ttl=1)


def framing():
    ping = message(0x00, b"")
    pong = message(0x01, PONG_FIXED)
    push = message(0x40, SERVENT + struct.pack("<I", 1) + bytes([10, 1, 2, 3]) +
                   struct.pack("<H", 6346))
    query = message(0x80, b"\0\0river\0", ttl=3)
    hit = query_hit([(1, 1000, b"song.mp3", b"")], CORV_TRAILER)
    modern_hit = query_hit([MODERN_RECORD], MODERN_TRAILER)
    return {
        "plain-messages": b"\x16" + ping + pong + push + query + hit,
        "one-byte-chunks": b"\x00" + ping + query,
        "current-servent": b"\x40" + PING_GGEP + PONG_GGEP + QUERY_FLAGS + modern_hit + BYE,
        "unknown-type": b"\x10" + message(0x31, b"abc") + ping,
        "bye-short": b"\x10" + message(0x02, b"\x01") + ping,
        "negative-length": b"\x10" + header(bytes(16), 0x00, 7, 0, -1) + bytes(30),
        "too-long-ping-pong": b"\x7f" + message(0x00, bytes(4097)) + message(0x01, bytes(14)),
        "query-258": b"\x20" + message(0x80, bytes(258)) + ping,
        "payload-past-limit": b"\x08" + header(bytes(16), 0x81, 7, 0, 70000) + bytes(100),
        "hit-worm-servent": b"\x30" + message(0x81, bytes(41)[:-16] + b"\xed\xdf\xea\x1d" * 4),
    }


def intake():
    def mode(kind, piece):
        return bytes([kind | (piece << 2)])

    return {
        "connect-04": mode(0, 5) + b"GNUTELLA CONNECT/0.4\n\n" + message(0x00, b""),
        "connect-06": mode(0, 10) + b"GNUTELLA CONNECT/0.6\r\nUser-Agent: x\r\n\r\n" +
        b"GNUTELLA/0.6 200 OK\r\n\r\n" + PING_GGEP,
        "connect-06-old": mode(0, 63) + b"GNUTELLA CONNECT/0.5\r\n\r\n",
        # A short request that has already ended is classified at once.
        "short-get-request": mode(0, 63) + b"GET / HTTP/1.0\r\n\r\n",
        "short-giv-answer": mode(0, 63) + b"GIV 1:AB/x\n\n",
        "get-request": mode(0, 7) + b"GET /get/1/song.mp3 HTTP/1.0\r\nRange: bytes=0-\r\n\r\n",
        "junk": mode(0, 1) + b"HELLO THERE, WHO ARE YOU\r\n",
        # A version that is no number is refused.
        "connect-06-nan": mode(0, 63) + b"GNUTELLA CONNECT/nan\r\n\r\n",
        "connect-06-inf": mode(0, 63) + b"GNUTELLA CONNECT/inf\r\n\r\n",
        "outgoing-ok": mode(1, 3) + b"GNUTELLA OK\n\n" + message(0x01, PONG_FIXED),
        "outgoing-refused": mode(1, 63) + b"GNUTELLA/0.6 503 Busy\r\n\r\n",
        "upload-request": mode(2, 20) + b"GET /get/1/a HTTP/1.0\r\n\r\n",
        "upload-no-request": mode(2, 63) + b"X" * 5200,
        "download-reply": mode(3, 30) + b"HTTP/1.1 200 OK\r\nContent-Length: 5\r\n\r\nhello",
        "download-no-head": mode(3, 63) + b"Z" * 5200,
        # A refused reply head ends the stream: later bytes are not kept.
        "download-refused-head": mode(3, 63) + b"HTTP/1.1 404 Not Found\r\n\r\n" + b"D" * 20000,
        # Found by the fuzzer: a length field past 2^32 - 23 read by the test's own recorder.
        "length-near-4-gib": bytes.fromhex(
            "0d474e5554454c4c41204f4b0a0a0001020352474554202f6765742f31ffffff0ffcffff"
            "ffffffffffffffff08620400e0600000ffffffffffffffffffffffffffffff20ffffffff"
            "ffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffff"
            "fffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffff7ffffff"
            "ffffffffffffffffffffffffffffffffffff474e5554454c4c4120434f4e4e4543542fff"
            "ffffffffffffffffffffff0a0102030d0a0d0affff0000000000000c000000000000b80b"
            "0400000d0a"),
        # Found by the fuzzer: a push answer waits for its line feeds, not for CR LF CR LF.
        "giv-with-crlf-block": bytes.fromhex(
            "f4474956c8787365722d4167656e743a20780d0a0d0a474e5554454c4c412f302e"
            "3620323030204f4b0d0a0d0a0001022e414ac88cf50a"),
        # Found by the fuzzer: after our answer to a 0.6 connect, a final block that reads
        # like a push answer is the peer's final block, not a new stream.
        "final-block-like-giv": mode(0, 10) + b"GNUTELLA CONNECT/0.6\r\nUser-Agent: x\r\n\r\n" +
        b"GIV 1:AB/x\n\n",
    }


def queryhit():
    return {
        "own-hit": query_hit([(1, 1000, b"song.mp3", b""), (2, 2000, b"b.txt", b"")],
                             CORV_TRAILER),
        "current-servent-hit": query_hit([MODERN_RECORD], MODERN_TRAILER),
        "no-records": query_hit([], b"LIME\x02\x1c\x19"),
        "bear-1": query_hit([(1, 1, b"a", b"")], b"BEAR\x02\x1c\x19" + bytes([8, 0, 0, 1, 0]) +
                            struct.pack("<I", 9)),
        "short-trailer": query_hit([(1, 1, b"a", b"")], b"CO"),
        # The private area must end before the servent identifier.
        "private-area-cut-short": query_hit([(1, 1, b"a", b"")], b"CORV\x02\x1c\x18\x08"),
        "open-data-cut-short": query_hit([(1, 1, b"a", b"")], b"GNUC\x09\x1c"),
        "records-without-nul": message(0x81, b"\x03" + bytes(10) + b"abcdefgh" * 4),
        "header-only": header(bytes(16), 0x81, 7, 0, 0),
        "empty": b"",
    }


def inifile():
    return {
        "sections": b"[General GUI]\nVersion=1.0.5\n; a comment\n[Network]\nTTL=7\n",
        "file-bom": b"\xef\xbb\xbf[Network]\nTTL=7\n",
        # Only the file's first bytes are a byte-order mark.
        "bom-on-later-line": b"[Network]\n\xef\xbb\xbfTTL=7\n",
        "crlf-and-latin1": b"[Shared]\r\nSharedDirectories=/home/m\xfcller\r\n",
        "quotes": b"[A]\nx=\" padded \"\ny='q'\nz=\n=novalue\n[B\n",
        "no-line-end": b"[A]\nkey=value",
        # Found by the fuzzer: carriage returns before a line end read the same after a write.
        # Found by the fuzzer: a mark repeated at the file's start is the file's mark.
        "two-marks-at-start": b"\xef\xbb\xbf\xef\xbb\xbf[I(\"\n[I(\"\n",
        "carriage-returns-at-line-end": b"[\x01\x00@\xfc\xeellller\x01\x00@\xfc\xeellller\r\r\n",
    }


def settings():
    return {
        "defaults": b"",
        "some-keys": b"[Network]\nTTL=5\nConnectionSpeed=350\n[Hosts]\nHostCacheSize=800\n",
        # TTL must fit the message header's one byte.
        "ttl-300": b"[Network]\nTTL=300\n",
        "ttl-0": b"[Network]\nTTL=0\n",
        "host-cache-huge": b"[Hosts]\nHostCacheSize=999999999\n",
        "host-cache-small": b"[Hosts]\nHostCacheSize=100\n",
        # A host name in ForcedIP is not looked up while ForceIP is off.
        "forced-ip-name-off": b"[Network]\nForceIP=False\nForcedIP=host.example\n",
        "forced-ip-name-on": b"[Network]\nForceIP=True\nForcedIP=host.example\n",
        "client-id-bad": b"[Network]\nClientID=XYZ\n",
        "lists": b"[Hosts]\nSavedHosts=a;b;c\nAlwaysAllowHosts=1.2.3.4;\n"
                 b"[Searches]\nPermanentSpam=free stuff;\n",
        # Found by the fuzzer: a list of empty entries is an empty list.
        "empty-list-entries": b"[Searches]\nPermanentSpam=;\n",
        # Found by the fuzzer: a NUL in a Latin-1 list is written as a blank.
        "nul-in-latin1-list": b"[Hosts]\nSavedHosts=\xa5\xc4\x9d;1.X\x003.4;\n",
        # Found by the fuzzer: a ban whose key holds a NUL is not written; the others are.
        "nul-in-ban-key": b"[Searches]\nPermanentSpam=free=\x00\x00spam;kept ban\n",
        # Found by the fuzzer: a lone carriage return stays in a value when the file is read;
        # a ban whose key holds one is not written either.
        "cr-in-ban-key": b"[Searches]\nPermanentSpam=a\rb\n",
    }


def hosts():
    return {
        "hosts": b"10.1.2.3:6346\r\n10.1.2.4:6347\r\n",
        "duplicates-and-junk": b"10.1.2.3:6346\n10.1.2.3:6346\n\nnot a host\n:0\n1.2.3.4:0\n",
        "names": b"host.example:6346\nHOST.example:6346\n",
        "many": b"".join(b"11.0.%d.%d:6346\n" % (i // 250, i % 250) for i in range(600)),
        "latin1": b"10.0.0.1:6346\n\xff\xfe:1\n",
    }


def mp3():
    frame = b"\xff\xfb\x90\x00" + bytes(32) + b"Xing" + struct.pack(">II", 1, 5000)
    return {
        "frame": frame + bytes(400),
        "frame-after-junk": b"ID3" + bytes(100) + frame + bytes(400),
        "bad-header": b"\xff\xff\xff\xff" * 50,
        "xing-cut": b"\xff\xfb\x90\x00" + bytes(32) + b"Xin",
        "mpeg2": b"\xff\xf3\x60\xc4" + bytes(200),
    }


def helpers():
    return {
        "request": b"GET /get/1/a.mp3 HTTP/1.0\r\nRange: bytes=100-\r\nUser-Agent: x\r\n\r\n",
        "no-line-end": b"Range: bytes=1-2",
        "name": b"song.MP3",
        "dot-end": b"name.",
        "empty": b"",
    }


def pop3reply():
    # The first byte: 1 LastMail on, 2 an acknowledged uid ("uid-2"), 4 and 8 the count of the
    # previous poll (0, 2, 5, 32767), 32 to 224 the piece size (1, 2, 3, 5, 8, 64, 512, whole).
    def mode(last_mail=False, acknowledged=False, previous=0, piece=7):
        return bytes([int(last_mail) | int(acknowledged) << 1 | previous << 2 | piece << 5])

    login = b"+OK ready\r\n+OK\r\n+OK\r\n"

    def header(n):
        return (b"+OK\r\nReturn-Path: <a@example.org>\r\nFrom: Ann <a@example.org>\r\n"
                b"To: me@example.org\r\nSubject: Message %d\r\nX-Priority: 3\r\n"
                b"Date: Mon, 1 Jan 2024 10:00:00 +0000\r\n\r\n.\r\n" % n)

    def listing(count):
        return b"+OK\r\n" + b"".join(b"%d uid-%d\r\n" % (n, n) for n in range(1, count + 1)) + \
            b".\r\n"

    first_poll = login + b"+OK 3 1234\r\n-ERR no LAST\r\n" + listing(3) + \
        header(1) + header(2) + header(3) + b"+OK bye\r\n"
    return {
        "first-poll": mode() + first_poll,
        "first-poll-byte-by-byte": mode(piece=0) + first_poll,
        "first-poll-in-threes": mode(piece=2) + first_poll,
        # The acknowledged uid is message 2 of 7 numbered 5 here: TOP 6 and TOP 7.
        "acknowledged-five-of-seven": mode(acknowledged=True, previous=2) + login +
        b"+OK 7 9000\r\n+OK 5\r\n+OK\r\n1 a\r\n2 b\r\n3 c\r\n4 d\r\n5 uid-2\r\n6 f\r\n7 g\r\n"
        b".\r\n" + header(6) + header(7) + b"+OK\r\n",
        "acknowledged-is-newest": mode(acknowledged=True) + login + b"+OK 2 10\r\n+OK 0\r\n"
        b"+OK\r\n1 uid-1\r\n2 uid-2\r\n.\r\n+OK\r\n",
        "last-mail": mode(last_mail=True, previous=1) + login + b"+OK 8 100\r\n+OK 6\r\n" +
        listing(8) + header(7) + header(8) + b"+OK\r\n",
        "uidl-refused": mode(previous=1) + login + b"+OK 4 40\r\n+OK 1\r\n-ERR no UIDL\r\n" +
        header(3) + header(4) + b"+OK\r\n",
        "top-refused": mode() + login + b"+OK 2 20\r\n-ERR\r\n" + listing(2) + b"-ERR no TOP\r\n"
        b"+OK\r\n",
        "empty-mailbox": mode() + login + b"+OK 0 0\r\n+OK 0\r\n+OK\r\n.\r\n+OK\r\n",
        "count-falls": mode(previous=2) + login + b"+OK 1 10\r\n+OK 0\r\n" + listing(1) +
        header(1) + b"+OK\r\n",
        "greeting-refused": mode() + b"-ERR go away\r\n",
        "user-locked": mode() + b"+OK\r\n-ERR [IN-USE] mailbox lock held\r\n",
        "password-refused": mode() + b"+OK\r\n+OK\r\n-ERR\r\n",
        "stat-not-a-number": mode() + login + b"+OK x\r\n",
        "stat-beyond-the-field": mode(previous=3) + login + b"+OK 99999 1\r\n-ERR\r\n"
        b"-ERR\r\n-ERR\r\n",
        "stuffed-dots": mode() + login + b"+OK 1 5\r\n+OK 0\r\n+OK\r\n1 ..uid\r\n.\r\n"
        b"+OK\r\n..Subject: not a header\r\nSubject: dotted\r\n\r\n..body\r\n.\r\n+OK\r\n",
        "folded-and-repeated-headers": mode() + login + b"+OK 1 5\r\n+OK 0\r\n" + listing(1) +
        b"+OK\r\nDelivered-To: x@y\r\nTO: first@y\r\nTo: second@y\r\nSubject: a\r\n b\r\n"
        b"FROM:\t tabbed \r\n\r\nFrom: body\r\n.\r\n+OK\r\n",
        "listing-past-the-count": mode() + login + b"+OK 2 5\r\n+OK 0\r\n+OK\r\n1 a\r\n9 z\r\n"
        b"-1 m\r\nx y\r\n2\r\n.\r\n" + header(2) + b"+OK\r\n",
        "lone-line-ends": mode() + b"+OK\n+OK\r+OK\r\n+OK\r\n",
        "server-closes-early": mode() + login + b"+OK 3 1\r\n+OK 0\r\n+OK\r\n1 a\r\n",
    }


def tarnbellini():
    # The first byte: which of ONLINE.SEM (1), PREDIAL.SEM (2) and an older PROCNOW.SEM (4)
    # the mail server's folder holds, and 8 times the mailbox written; the rest is
    # Tarnbell.ini.
    example = (b"[MailBox0]\r\nName=Home\r\nUser=ann\r\nPassword=\x9d\x9e\x9f\r\n"
               b"RemoteHost=pop.example.org\r\nRemotePort=110\r\nEnabled=1\r\nLastMail=0\r\n"
               b"UIDL=uid-7\r\n[MailBox1]\r\nName=Work\r\nRemotePort=995\r\nEnabled=0\r\n"
               b"[General]\r\nInterval=5\r\nNotifyType=3\r\nTrayType=1\r\nDoubleClick=0\r\n"
               b"MailProgram=mail --new\r\nSoundFile=/sounds/NewMail.wav\r\n"
               b"MDaemonPath=/srv/mdaemon\r\nMDaemonActivate=1\r\nReplaySound=0\r\n")
    return {
        "missing-file": b"\x00",
        "example": b"\x00" + example,
        "example-server-busy": b"\x01" + example,
        "example-server-dialing": b"\x06" + example,
        "numbers-at-the-start": b"\x10[MailBox2]\nEnabled=2\nLastMail=-1\nRemotePort=995abc\n"
                                b"[General]\nInterval= 2.5e1x\nNotifyType=99999\nDoubleClick=\n"
                                b"ReceiveLog=1\n",
        "empty-port": b"\x18[MailBox3]\nRemotePort=\nEnabled=on\n",
        "long-name": b"\x20[MailBox4]\nName=" + b"n" * 300 + b"\nUser=" + "é".encode() * 200 +
                     b"\n",
        "long-name-beyond-the-basic-plane": b"\x20[MailBox4]\nName=" + "😀".encode() * 150 +
                                            b"\n",
        "quotes-and-blanks": b"\x28[mailbox5]\nname = \" padded \" \nuser='q'\nUIDL=\"\"\n"
                             b"[general]\nMailProgram=\"\"x\"\"\n",
        "passwords-that-are-no-text": b"\x30[MailBox6]\nPassword=\xf3\xe0x\xde\n[MailBox7]\n"
                                      b"Password= \" \x80\x00\x01\" \n[MailBox8]\nPassword=\n",
        "nul-in-values": b"\x48[MailBox9]\nName=before\x00after\nUser=\x00\n",
        "unknown-keys-and-sections": b"\x00; kept\n[Other]\nKey=1\n[MailBox0]\nColour=red\n"
                                     b"[MailBox10]\nName=spare\n",
        "latin1-and-bom": b"\x00\xef\xbb\xbf[MailBox0]\r\nName=M\xfcller\r\n",
        # Found by the fuzzer: a carriage return inside a value is written back as a blank.
        "carriage-return-inside-a-value": b"\x00[General]\r\nSoundFile=a\rb\r\n[MailBox0]\r\n"
                                          b"Name=x\ry\r\n",
        # Found by the fuzzer: the move takes a password from the line the INI reader reads it
        # from (the first section of the name), so that no password it leaves is garbled by the
        # next write and moved again.
        "password-in-a-second-section": b"\x00[MailBox0]\r\nName=Home\r\n[Other]\r\n"
                                        b"[MailBox0]\r\nPassword=\x9d\x9e\x9f\r\n",
        "section-after-a-no-break-space": b"\x00\xa0[MailBox0]\r\nPassword=\x9d\x9e\x9f\r\n"
                                          b"[MailBox0]\r\nPassword=\x9a\x9b\r\n",
        # Found by the fuzzer: a password under the file's byte-order mark moves out at once;
        # left in the file, the next write stored its bytes as UTF-8 and garbled it.
        "password-after-byte-order-mark": b"\x00\xef\xbb\xbf[MailBox0]\r\n"
                                          b"Password=\x9d\x9e\x9f\r\n",
    }


def listfiles():
    # popups.ini, expopups.ini and banned.ini, each after the two NULs that end the one before.
    def files(popups, expopups=b"", banned=b""):
        return popups + b"\0\0" + expopups + b"\0\0" + banned

    return {
        "lists": files(b"Casino\xff1\r\nFree Stuff\xff0\r\nabc\xff7\r\nabc\xffx\r\n",
                       b"Excluded\xff1\r\nMy Bank\xff0\r\n", b"Banned Title\r\n\r\nOther\r\n"),
        "missing-files": b"",
        "empty-black-list": files(b"", b"", b"\r\n"),
        "title-holding-0xff": files(b"a\xffb\xff1\r\n\xff\xff0\r\n"),
        "short-lines": files(b"a\r\nx\r\n\r\n1\r\n", b"\r\nz\r\n", b"\r\n\r\n"),
        "latin1-titles": files(b"M\xfcller \xbb Sale\xff1\r\n", b"Caf\xe9\xff0\r\n",
                               b"Gr\xfc\xdfe\r\n"),
        "utf8-titles": files("Müller » Sale".encode() + b"\xff1\r\n", "Café".encode() +
                             b"\xff0\r\n", "Grüße".encode() + b"\r\n"),
        "line-feeds-only": files(b"one\xff1\ntwo\xff0\nthree\xff1", b"ex\xff0\n", b"b1\nb2"),
        "carriage-returns": files(b"a\r\xff1\r\r\n\rb\xff1\r\n", b"c\r\r\n", b"d\r\r\n\r"),
        "control-characters": files(b"tab\there\xff1\r\nbell\x07\xff1\r\n\x1b[0m\xff0\r\n"),
        "stars": files(b"*\xff1\r\nfree*offer\xff1\r\n", b"*\xff0\r\n", b"*\r\n"),
        "file-starting-with-a-mark": files(b"\xef\xbb\xbfCasino\xff1\r\n", b"\xef\xbb\xbf",
                                           b"\xef\xbb\xbf\xef\xbb\xbfBanned\r\n"),
        # Byte-order marks that start a line belong to no title, however many there are: a
        # title read never starts with one that its write would put at the file's start.
        "title-starting-with-marks": files(b"x\xff1\r\n\xef\xbb\xbf\xef\xbb\xbfabc\xff1\r\n",
                                           b"\xef\xbb\xbf\xef\xbb\xbfabc\xff0\r\n",
                                           b"x\r\n\xef\xbb\xbf\xef\xbb\xbfabc\r\n"),
    }


def sharedlist():
    sep = b"%0D%0A%FF"
    trailer = b"<!-- -->"[:7]

    def body(*titles):
        return sep.join(titles) + trailer

    return {
        "three-titles": body(b"Free+Offer%21", b"New+Casino", b"Win%20a%20Prize"),
        "decodings": body(b"a%0D%0Ab", b"50%25OFF", b"a%%41", b"abc%", b"%4", b"M%FCller",
                          b"%C3%BCber", b"ends%00", b"%"),
        "covered-titles": body(b"Casino", b"CASINO", b"free+big+offer", b"Unticked+one",
                               b"Forbidden+fruit", b"forbidden"),
        "stars-and-blanks": body(b"*", b"+*+", b"%2A%20", b"a*"),
        "empty-parts": body(b"", b"", b"x", b"") + sep,
        "long-title": body(b"x" * 1001, b"y" * 1000),
        "short-body": b"abc",
        "trailer-only": trailer,
        "empty": b"",
        "error-page": b"<html><body><h1>404 Not Found</h1></body></html>\r\n",
        "binary": b"abc\x00def" + trailer,
        "escaped-controls": body(b"tab%09here", b"bell%07", b"nul%00nul", b"%7F"),
        "separator-cut-by-trailer": b"one" + sep + b"two%0D%0A%F",
        # Byte-order marks that start a title are dropped, so that it reads the same from
        # popups.ini.
        "title-starting-with-marks": body(b"%EF%BB%BF%EF%BB%BFabc", b"%EF%BB%BFdef"),
    }


def uploadrequest():
    def mode(web, push, piece):
        return bytes([web | push << 1 | piece << 2])

    def get(target, headers=b"", version=b" HTTP/1.0"):
        return b"GET " + target + version + b"\r\n" + headers + b"\r\n"

    web = mode(1, 0, 63)
    return {
        "file": web + get(b"/get/1/song.mp3", b"User-Agent: LimeWire 1.8\r\n"),
        "range-from-1000": web + get(b"/get/1/song.mp3", b"Range: bytes=1000-\r\n"),
        "range-with-blank": web + get(b"/get/1/song.mp3", b"Range: bytes 1000-2000\r\n"),
        "range-from-0": web + get(b"/get/1/song.mp3", b"Range: bytes=0-\r\n"),
        "range-last-byte": web + get(b"/get/1/song.mp3", b"Range: bytes=4999-\r\n"),
        "range-past-end": web + get(b"/get/1/song.mp3", b"Range: bytes=5000-\r\n"),
        "range-not-a-number": web + get(b"/get/1/song.mp3", b"Range: bytes=-500\r\n"),
        "stale-index-by-name": web + get(b"/get/9/A%20B.mp3"),
        "escape-not-decoded": web + get(b"/get/7/a%5fb.mp3"),
        "version-in-lower-case": web + get(b"/get/1/song.mp3", version=b" http/1.0"),
        "no-version": web + get(b"/get/1/song.mp3", version=b""),
        "one-byte-file": web + get(b"/get/3/one.bin"),
        "empty-file": web + get(b"/get/4/empty.txt"),
        "name-without-dot": web + get(b"/get/5/README"),
        "name-holding-http": web + get(b"/get/6/myHTTPguide.zip"),
        "file-outside-shared-folder": web + get(b"/get/7/secret.txt"),
        "dot-dot-escaped": web + get(b"/get/1/..%2f..%2foutside%2fsecret.txt"),
        "web-page": web + get(b"/"),
        "web-page-off": mode(0, 0, 63) + get(b"/index.html"),
        "favicon-off": mode(0, 0, 63) + get(b"/favicon.ico"),
        "browser-without-referer": web + get(
            b"/get/1/song.mp3", b"User-Agent: Mozilla/4.0 (compatible; MSIE 5.5)\r\n"),
        "browser-with-referer": web + get(
            b"/get/1/song.mp3",
            b"User-Agent: Mozilla/4.0 (compatible; MSIE 5.5)\r\nReferer: http://127.0.0.1/\r\n"),
        "absolute-form": web + get(b"http://127.0.0.1:6346/get/1/song.mp3",
                                   version=b" HTTP/1.1"),
        "lower-case-get": web + b"get /GET/1/song.mp3 HTTP/1.0\r\n\r\n",
        "push-connection": mode(1, 1, 63) + get(b"/get/1/song.mp3"),
        "push-connection-web-page": mode(1, 1, 63) + get(b"/"),
        "push-connection-no-request": mode(1, 1, 63) + b"HELLO" * 1100,
        "one-byte-reads": mode(1, 0, 0) + get(b"/get/2/a%20b.mp3", b"Range: bytes=10-\r\n"),
        "head-never-ends": web + b"GET /" + b"x" * 5200,
        # Found by the fuzzer: a head that ends in the piece that takes the stream past the
        # cap has ended in time.
        "head-ends-in-the-read-past-the-cap": web + get(
            b"/get/1/song.mp3", b"X-Pad: " + b"p" * 4986 + b"\r\n"),
        "bytes-after-head": web + get(b"/get/1/song.mp3") + b"GET /get/2/a%20b.mp3 HTTP/1.0\r\n\r\n",
    }


PUSH_SERVENT = b"0123456789ABCDEF0123456789ABCDEF"


def downloadreply():
    def mode(resume, known, ignore, piece):
        return bytes([resume | known << 1 | ignore << 2 | piece << 3])

    earlier = bytes(ord("a") + i % 23 for i in range(1000))
    body = bytes((i * 7) & 0xFF for i in range(5000))
    resumed = earlier[990:] + body[1000:]
    ok = b"HTTP/1.0 200 OK\r\n"
    partial = b"HTTP/1.0 206 OK\r\n"
    return {
        "whole-file": mode(0, 1, 0, 31) + ok + b"Content-Length: 5000\r\n\r\n" + body,
        "range-with-total": mode(1, 1, 0, 31) + partial +
        b"Content-Range: bytes 990-4999/5000\r\nContent-Length: 4010\r\n\r\n" + resumed,
        "range-with-equals-no-total": mode(1, 0, 0, 31) + partial +
        b"Content-Range: bytes=990-4999\r\nContent-Length: 4010\r\n\r\n" + resumed,
        "200-to-a-resume": mode(1, 1, 0, 31) + ok + b"Content-Length: 5000\r\n\r\n" + body,
        "no-length": mode(0, 0, 0, 31) + ok + b"\r\n" + body[:100],
        "206-from-500-to-a-first-request": mode(0, 1, 0, 31) + partial +
        b"Content-Range: bytes 500-4999/5000\r\n\r\n" + body[500:],
        "server-version": mode(0, 1, 0, 31) + ok +
        b"Server: LimeWire/1.8 (build 7)\r\nContent-Length: 5000\r\n\r\n" + body[:10],
        "busy": mode(0, 1, 0, 31) + b"HTTP/1.0 503 Busy\r\n\r\n",
        "not-found": mode(0, 1, 0, 31) + b"HTTP/1.0 404 Not Found\r\n\r\n" + body[:100],
        "one-word": mode(0, 1, 0, 31) + b"HELLO\r\n\r\n",
        "resume-differs-go-on": mode(1, 1, 1, 31) + partial +
        b"Content-Range: bytes 990-4999/5000\r\n\r\n" + body[990:],
        "resume-differs-give-up": mode(1, 1, 0, 31) + partial +
        b"Content-Range: bytes 990-4999/5000\r\n\r\n" + body[990:],
        "asterisk-total": mode(1, 0, 0, 31) + partial + b"Content-Range: bytes 990-999/*\r\n\r\n",
        "size-contradicts": mode(0, 1, 0, 31) + ok + b"Content-Length: 4999\r\n\r\n" + body,
        "head-never-ends": mode(0, 0, 0, 31) + b"Z" * 5200,
        "blank-line-first": mode(0, 1, 0, 31) + b"\r\n\r\n" + ok + b"\r\n",
        "one-byte-reads": mode(0, 1, 0, 0) + ok + b"Content-Length: 5000\r\n\r\n" + body[:40],
    }


def pushrequest():
    def giv(index, servent, name):
        return b"GIV " + index + b":" + servent + b"/" + name + b"\n\n"

    return {
        "as-sent": b"\x7f" + giv(b"5", PUSH_SERVENT, b"Pushed.bin"),
        "lower-case-hex-name-in-other-case": b"\x7f" + giv(b"5", PUSH_SERVENT.lower(),
                                                         b"pUSHED.BIN"),
        "other-file-index": b"\x7f" + giv(b"9", PUSH_SERVENT, b"Pushed.bin"),
        "second-servent": b"\x7f" + giv(b"6", b"FEDCBA9876543210FEDCBA9876543210", b"pushed.bin"),
        "name-with-slash": b"\x7f" + giv(b"7", PUSH_SERVENT, b"dir/Song Two.mp3"),
        "other-servent": b"\x7f" + giv(b"5", b"F" * 32, b"Pushed.bin"),
        "other-name": b"\x7f" + giv(b"5", PUSH_SERVENT, b"Other.bin"),
        "no-slash": b"\x7f" + b"GIV 5:" + PUSH_SERVENT + b"Pushed.bin\n\n",
        "short-identifier": b"\x7f" + giv(b"5", PUSH_SERVENT[:30], b"Pushed.bin"),
        "upload-side-example": b"\x7f" + giv(b"5", b"0102030405060708090A0B0C0D0E0F10", b"a b.mp3"),
        "crlf-block": b"\x7f" + b"GIV 5:" + PUSH_SERVENT + b"/Pushed.bin\r\n\r\n",
        "reply-in-same-read": b"\x7f" + giv(b"5", PUSH_SERVENT, b"Pushed.bin") +
        b"HTTP/1.0 200 OK\r\n\r\n",
        "one-byte-reads": b"\x00" + giv(b"5", PUSH_SERVENT, b"Pushed.bin"),
        "never-ends": b"\x7f" + b"GIV " + b"9" * 5200,
    }


def downloadsfile():
    servent = b"0123456789ABCDEF0123456789ABCDEF"
    other = b"FEDCBA9876543210FEDCBA9876543210"

    def source(ip=b"10.0.0.5", port=b"6346", index=b"17", ident=servent, push=b"False",
               speed=b"56"):
        return b"Server=" + b";".join([ip, port, index, ident, push, speed]) + b"\r\n"

    return {
        "group-with-alternate": b"File=song.mp3;/home/m/corvalen/temp/4711song.mp3;4000000\r\n" +
        source() + source(b"10.0.0.9", index=b"3", ident=other, push=b"True", speed=b"1000"),
        "windows-temp-path": b"File=song.mp3;C:\\client\\temp\\4711song.mp3;4000000\r\n" + source(),
        "two-sources-same-servent": b"File=a.mp3;;100\r\n" + source() + source(b"10.0.0.9"),
        "last-line-a-head": b"File=a.mp3;;100\r\n" + source() + b"File=b.mp3;;200\r\n",
        "name-with-semicolon": b"File=a;b.mp3;;100\r\n" + source(),
        "name-ending-in-semicolon":
        b"File=trailing semi;;/home/m/temp/6829trailing semi;;200000\r\n" + source(),
        "relative-temp-path": b"File=a;/b.mp3;data/temp/12a;_b.mp3;100\r\n" + source(),
        "blank-line": b"File=a.mp3;;100\r\n\r\n" + source() + b"File=b.mp3;;5\r\n" + source(),
        "head-without-source": b"File=a.mp3;;100\r\nFile=b.mp3;;200\r\n" + source(),
        "web-link": b"File=x.zip;;-1\r\n" + source(b"http://host.example/a;b/x.zip", b"80",
                                                     b"-99", b"", b"False", b"0"),
        "keys-in-other-case": b"FILE=a.mp3;;100\r\nsErVeR=10.0.0.5;6346;1;;False;0\r\n",
        "bad-numbers": b"File=a.mp3;;1e3\r\n" + source() + b"File=b.mp3;;5\r\n" +
        source(port=b"70000"),
        "same-name-and-size-twice": b"File=a.mp3;;100\r\n" + source() + b"File=A.mp3;;100\r\n" +
        source(b"10.0.0.9", ident=other),
        "lf-only": b"File=a.mp3;;100\n" + source().replace(b"\r\n", b"\n"),
        "empty": b"",
    }


def droppedlink():
    plain, uris, both = b"\x00", b"\x01", b"\x02"
    return {
        "get-link-in-capitals": plain + b"HTTP://10.0.0.5:6346/GET/12/My%20Song.MP3",
        "get-link-with-query": plain + b"http://10.0.0.5:6346/get/12/song.mp3?x=1",
        "get-link-without-port": plain + b"http://10.0.0.5/get/12/song.mp3",
        "get-link-port-0": plain + b"http://10.0.0.5:0/get/1/a.mp3",
        "escapes": plain + b"http://h:1/get/0/%20%21%22%23%24%26%27%28%29%2A%2b%2C%2d",
        "plain-link": plain + b"http://10.0.0.5/music/a%2fb%25c.mp3",
        "plain-link-with-port": uris + b"http://10.0.0.5:8080/files/x.zip\r\n",
        "uri-list-with-comment": uris + b"# dropped\r\nhttp://10.0.0.5:6346/get/3/a.mp3\r\n",
        "both-forms": both + b"http://Host.Example:8080/A%20B.zip",
        "ftp": plain + b"ftp://10.0.0.5/x.zip",
        "not-a-link": plain + b"some words",
        "utf8-name": plain + "http://10.0.0.5:6346/get/4/Über Größe.mp3".encode(),
        # Found by the fuzzer: a peer's address with a ";" is not taken, since downloads.txt
        # could not give it back.
        "get-link-host-with-semicolon": plain + b"http://10.0;0.5:6346/get/12/song.mp3?x=1",
        # Found by the fuzzer: a link of a peer without a host is no link.
        "get-link-without-host": plain + b"http://:0056346/get/12/)",
    }


def newsreply():
    head = b"HTTP/1.0 200 OK\r\nContent-Type: text/plain\r\n\r\n"
    return {
        "same-version": head + b"CorvalenVersion=1.0.5\r\nFirst news\r\nSecond news\r\n",
        "newer-version": head + b"CorvalenVersion=1.1.0\nFirst news\nSecond news\n",
        "older-version": head + b"CorvalenVersion=0.9\r\nNews\r\n",
        "no-version": head + b"Just some news\r\n",
        "version-without-line-end": head + b"News\r\nCorvalenVersion=1.1.0",
        "version-with-letters": head + b"CorvalenVersion=1.x\r\nNews\r\n",
        "no-head": b"CorvalenVersion=1.0.5\r\nNews\r\n",
        "latin1-news": head + b"CorvalenVersion=1.0.5\r\nM\xfcller\r\n",
        "empty": b"",
    }


TARGETS = {"framing": framing, "intake": intake, "queryhit": queryhit, "inifile": inifile,
           "settings": settings, "hosts": hosts, "mp3": mp3, "helpers": helpers,
           "pop3reply": pop3reply, "tarnbellini": tarnbellini, "listfiles": listfiles,
           "sharedlist": sharedlist,
           "uploadrequest": uploadrequest, "downloadreply": downloadreply,
           "pushrequest": pushrequest, "downloadsfile": downloadsfile, "droppedlink": droppedlink,
           "newsreply": newsreply}


def main():
    for target, make in TARGETS.items():
        folder = os.path.join(HERE, "corpus", target)
        os.makedirs(folder, exist_ok=True)
        for name, data in make().items():
            with open(os.path.join(folder, name), "wb") as out:
                out.write(data)
    return 0


if __name__ == "__main__":
    sys.exit(main())
