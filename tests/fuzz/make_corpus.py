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


TARGETS = {"framing": framing, "intake": intake, "queryhit": queryhit, "inifile": inifile,
           "settings": settings, "hosts": hosts, "mp3": mp3, "helpers": helpers}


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
