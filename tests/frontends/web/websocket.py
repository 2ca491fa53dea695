"""The least of a websocket client (RFC 6455) that a browser's remote protocol needs: one connection to
a local address, text messages in both directions, masked as a client must, fragments joined, pings
answered. Python's standard library has none, and WebDriver BiDi speaks nothing else."""
import base64
import os
import select
import socket
import struct
import time
import urllib.parse


class WebSocketError(Exception):
    pass


class WebSocket:
    def __init__(self, url, timeout=30):
        parts = urllib.parse.urlsplit(url)
        if parts.scheme != "ws":
            raise WebSocketError(f"{url}: only plain ws:// addresses are supported")
        self.sock = socket.create_connection((parts.hostname, parts.port or 80), timeout=timeout)
        key = base64.b64encode(os.urandom(16)).decode()
        # No Origin header: Firefox's remote agent refuses a connection that names one.
        request = (f"GET {parts.path or '/'} HTTP/1.1\r\nHost: {parts.hostname}:{parts.port}\r\n"
                   f"Upgrade: websocket\r\nConnection: Upgrade\r\nSec-WebSocket-Key: {key}\r\n"
                   "Sec-WebSocket-Version: 13\r\n\r\n")
        self.sock.sendall(request.encode())
        self._buffer = b""
        deadline = time.monotonic() + timeout
        while b"\r\n\r\n" not in self._buffer:
            self._fill(deadline)
        head, self._buffer = self._buffer.split(b"\r\n\r\n", 1)
        status = head.split(b"\r\n", 1)[0]
        if b" 101 " not in status + b" ":
            raise WebSocketError(f"{url} refused the websocket: {status.decode(errors='replace')}")

    def close(self):
        try:
            self._send_frame(0x8, b"")
        except OSError:
            pass
        self.sock.close()

    def _fill(self, deadline):
        # A deadline already past still takes what the browser has sent.
        ready, _, _ = select.select([self.sock], [], [], max(0.0, deadline - time.monotonic()))
        if not ready:
            raise TimeoutError
        chunk = self.sock.recv(1 << 20)
        if not chunk:
            raise WebSocketError("the browser closed the websocket")
        self._buffer += chunk

    def _take(self, n, deadline):
        while len(self._buffer) < n:
            self._fill(deadline)
        data, self._buffer = self._buffer[:n], self._buffer[n:]
        return data

    def _send_frame(self, opcode, payload):
        length = len(payload)
        if length < 126:
            header = struct.pack("!BB", 0x80 | opcode, 0x80 | length)
        elif length < 1 << 16:
            header = struct.pack("!BBH", 0x80 | opcode, 0x80 | 126, length)
        else:
            header = struct.pack("!BBQ", 0x80 | opcode, 0x80 | 127, length)
        mask = os.urandom(4)
        masked = bytes(b ^ mask[i & 3] for i, b in enumerate(payload))
        self.sock.sendall(header + mask + masked)

    def send(self, text):
        self._send_frame(0x1, text.encode())

    def receive(self, timeout):
        """The next text message, or None when none came within timeout seconds."""
        deadline = time.monotonic() + timeout
        message = b""
        try:
            while True:
                first, second = self._take(2, deadline)
                # A frame once begun is read to its end, however short the wait asked for.
                deadline = max(deadline, time.monotonic() + 30)
                fin, opcode = first & 0x80, first & 0x0F
                length = second & 0x7F
                if length == 126:
                    length = struct.unpack("!H", self._take(2, deadline))[0]
                elif length == 127:
                    length = struct.unpack("!Q", self._take(8, deadline))[0]
                mask = self._take(4, deadline) if second & 0x80 else None
                payload = self._take(length, deadline)
                if mask:
                    payload = bytes(b ^ mask[i & 3] for i, b in enumerate(payload))
                if opcode == 0x8:
                    raise WebSocketError("the browser closed the websocket")
                if opcode == 0x9:
                    self._send_frame(0xA, payload)
                    continue
                if opcode == 0xA:
                    continue
                message += payload
                if fin:
                    return message.decode()
        except TimeoutError:
            if message:
                raise WebSocketError("a message stopped in the middle")
            return None
