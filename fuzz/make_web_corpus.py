#!/usr/bin/env python3
"""Writes the seed inputs of the request fuzzer (fuzz/web_fuzz.cpp) into
fuzz/web_corpus/: what a neighbour may send down one connection, an HTTP
request and, after a WebSocket upgrade, masked frames of the page's
messages.  The token is the one the fuzz target's gate holds.
Usage: fuzz/make_web_corpus.py"""
import os
import struct

TOKEN = "0123456789abcdef0123456789abcdef"
HERE = os.path.join(os.path.dirname(os.path.abspath(__file__)), "web_corpus")


def request(target, host="127.0.0.1:40213", origin=None, upgrade=False, method="GET", extra=""):
    lines = [f"{method} {target} HTTP/1.1", f"Host: {host}"]
    if origin:
        lines.append(f"Origin: {origin}")
    if upgrade:
        lines += ["Connection: Upgrade", "Upgrade: websocket", "Sec-WebSocket-Version: 13",
                  "Sec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ=="]
    if extra:
        lines.append(extra)
    return ("\r\n".join(lines) + "\r\n\r\n").encode("latin-1")


def frame(payload, opcode=2, mask=b"\x11\x22\x33\x44"):
    """A client's frame: final, masked, a length below 126."""
    masked = bytes(b ^ mask[i % 4] for i, b in enumerate(payload))
    return bytes([0x80 | opcode, 0x80 | len(payload)]) + mask + masked


def socket(*messages, host="127.0.0.1:40213", origin="http://127.0.0.1:40213", page="/"):
    return request(page + "socket?token=" + TOKEN, host, origin, True) + b"".join(messages)


SEEDS = {
    "page": request("/?token=" + TOKEN),
    "page_no_token": request("/"),
    "page_tunnel": request("/?token=" + TOKEN, host="localhost:9000"),
    "page_foreign_host": request("/?token=" + TOKEN, host="evil.example:40213"),
    "page_post": request("/?token=" + TOKEN, method="POST", extra="Content-Length: 3") + b"abc",
    "favicon": request("/favicon.ico?token=" + TOKEN),
    "page_second_window": request("/2/?token=" + TOKEN),
    "page_leading_zero": request("/02/?token=" + TOKEN),
    "socket_second_window": socket(frame(bytes([2, 1]) + struct.pack("<hh", 5, 6)), page="/2/"),
    "socket_other_port": socket(origin="http://127.0.0.1:8000"),
    "socket_ipv6": socket(frame(b"\x05"), host="[::1]:40213", origin="http://[::1]:40213"),
    "socket_no_upgrade": request("/socket?token=" + TOKEN, origin="http://127.0.0.1:40213"),
    "socket_presses": socket(*[frame(bytes([2, 1]) + struct.pack("<hh", x, 7)) for x in range(0, 40, 4)],
                             frame(bytes([3, 1]) + struct.pack("<hh", 36, 7))),
    "socket_keys": socket(frame(bytes([4]) + struct.pack("<Hhh", 97, 1, 2)),
                          frame(bytes([4]) + struct.pack("<Hhh", 377, 1, 2)),
                          frame(bytes([4]) + struct.pack("<Hhh", 32767, 1, 2))),
    "socket_views": socket(frame(bytes([1]) + struct.pack("<HH", 32767, 32767)),
                           frame(bytes([1]) + struct.pack("<HH", 800, 600)), frame(b"\x05")),
    "socket_text_and_close": socket(frame(b"hello", opcode=1), frame(struct.pack(">H", 1000), opcode=8)),
    "socket_ping": socket(frame(b"ping", opcode=9), frame(bytes([2, 2, 0, 0, 0, 0]))),
    "socket_tunnel": socket(frame(bytes([2, 3, 1, 0, 1, 0])), host="localhost:9000",
                            origin="http://localhost:9000"),
}

if __name__ == "__main__":
    os.makedirs(HERE, exist_ok=True)
    for name in os.listdir(HERE):
        os.remove(os.path.join(HERE, name))
    for name, data in SEEDS.items():
        with open(os.path.join(HERE, name), "wb") as f:
            f.write(data)
    print(f"{len(SEEDS)} seeds in {HERE}")
