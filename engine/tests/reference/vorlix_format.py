# SPDX-License-Identifier: GPL-3.0-or-later
"""Independent model of the Vorlix encrypted file format, for tests.

Written from the format's description alone, plainly and slowly, so that
files of the C++ engine can be checked against it byte for byte and files it
writes can be decrypted by the engine. Not for use on real data.
"""

import hashlib
import struct

MASK32 = 0xFFFFFFFF
MAX_BODY = 10232
OUTPUT_LIMIT = 20480
SLOTS = 5003


class Gen:
    """Generators A and B and the filler generator."""

    def __init__(self):
        self.sa = 0
        self.pa = 4
        self.sb = 0
        self.pb = 3
        self.sf = 0

    def A(self):
        if self.pa == 4:
            self.sa = (self.sa * 6128053 + 1002787) & MASK32
            self.pa = 1
        value = (self.sa >> (8 * self.pa)) & 0xFF
        self.pa += 1
        return value

    def B(self):
        if self.pb == 3:
            q, r = divmod(self.sb, 127773)
            self.sb = (16807 * r - 2836 * q) & MASK32
            if self.sb == 0:
                self.sb = 2147483647
            self.pb = 0
        value = (self.sb >> (8 * self.pb)) & 0xFF
        self.pb += 1
        return value

    def filler(self):
        self.sf = (self.sf * 214013 + 2531011) & MASK32
        return (self.sf >> 16) & 0x7FFF


class Cipher:
    def __init__(self, key, input_length, seed_offset):
        assert len(key) == 64
        self.key = bytes(key)
        self.g = Gen()
        # Decompressor tables persist across blocks, as the engine's do.
        self.prefix = [0] * SLOTS
        self.suffix = [0] * SLOTS
        # Where each record of the last decryption ended (tests cut files there).
        self.record_ends = []
        self.setup(input_length, seed_offset)

    def setup(self, input_length, seed_offset):
        g, key = self.g, self.key
        w0, w1, w2, w3 = struct.unpack("<4I", hashlib.md5(key).digest())
        g.sa = (w0 + w2) & MASK32
        g.pa = 4
        t = (w1 + w3) & MASK32
        if t == 0:
            g.sb = key[0] * key[1] * key[2]
        elif t > 2147483646:
            g.sb = t // ((key[0] % 4) + 3)
        else:
            g.sb = t
        g.pb = 3
        b = g.B()
        a = g.A()
        for _ in range((b % 32) + (a % 32) + 16):
            g.A()
            g.B()
        b = g.B()
        a = g.A()
        g.sf = ((b | 1) * (a | 1) + 3 * input_length + seed_offset) & MASK32
        b = g.B()
        a = g.A()
        for _ in range((b % 64) + (a % 64)):
            g.filler()

    # -- key tables --------------------------------------------------------

    def init_block_key(self, k):
        g = self.g
        K = (g.B() % 201) + 200
        table = []
        for i in range(K):
            v = ((k + 1) * (i + 1) + self.key[i % 64]) & 0xFF
            z = g.B()
            if z % 2 == 1:
                x = g.B()
                y = g.A()
            else:
                x = g.A()
                y = g.B()
            table.append(v ^ (((x + k) * y) & 0xFF))
        self.block_key = table

    def rekey(self, sc, feedback):
        g = self.g
        K = len(self.block_key)
        mix = bytearray(2 * K)
        for j in range(K):
            mix[2 * j] = (feedback[j] - sc) & 0xFF
            mix[2 * j + 1] = (self.block_key[j] + sc * sc) & 0xFF
        p = []
        while len(p) < 5:
            candidate = g.B() % 64
            if candidate not in p:
                p.append(candidate)
        s = sum(p)
        pool = b""
        for i in range(5):
            length = s - p[(i + 1) % 5]
            pool += hashlib.md5(bytes(mix[p[i]:p[i] + length])).digest()
        newK = (g.B() % 201) + 200
        self.block_key = [pool[g.A() % 80] for _ in range(newK)]

    def draw_index(self, p):
        b = self.g.B()
        a = self.g.A()
        return (256 * b + a) % (p + 1)

    # -- LZW -----------------------------------------------------------------

    @staticmethod
    def compress(block, w):
        n = len(block)
        codes = [-1] * SLOTS
        pre = [0] * SLOTS
        suf = [0] * SLOTS
        end = (1 << w) - 1
        top = end - 1
        out = bytearray()
        state = {"acc": 0, "bits": 0}

        def put(code):
            state["acc"] |= (code << (32 - state["bits"] - w)) & MASK32
            state["bits"] += w
            while state["bits"] >= 8:
                out.append(state["acc"] >> 24)
                state["acc"] = (state["acc"] << 8) & MASK32
                state["bits"] -= 8

        nxt = 256
        prefix = block[0]
        for ch in block[1:]:
            h = (ch << (w - 8)) ^ prefix
            d = 1 if h == 0 else SLOTS - h
            while True:
                if codes[h] == -1:
                    break
                if pre[h] == prefix and suf[h] == ch:
                    break
                h -= d
                if h < 0:
                    h += SLOTS
            if codes[h] != -1:
                prefix = codes[h]
                continue
            if nxt <= top:
                codes[h] = nxt
                pre[h] = prefix
                suf[h] = ch
                nxt += 1
            put(prefix)
            prefix = ch
        put(prefix)
        put(end)
        put(0)
        if len(out) > n:
            return None
        q = len(out) // 3
        return bytes(out[q:] + out[:q])

    def decompress(self, body, w):
        L = len(body)
        q = L // 3
        data = body[L - q:] + body[:L - q] if q else body
        end = (1 << w) - 1
        top = end - 1
        out = bytearray()
        total_bits = 8 * L
        pos = 0  # bit position of the next code

        def read():
            nonlocal pos
            if pos + w > total_bits:
                return None
            value = 0
            for i in range(w):
                bit = pos + i
                value = (value << 1) | ((data[bit // 8] >> (7 - bit % 8)) & 1)
            pos += w
            return value

        code = read()
        if code is None:
            return False, bytes(out)
        out.append(code & 0xFF)
        old = code
        first = code & 0xFF
        nxt = 256
        while True:
            code = read()
            if code is None:
                return False, bytes(out)
            if code == end:
                return True, bytes(out)
            string = []
            c = code
            if code >= nxt:
                tail = [first]
                c = old
            else:
                tail = []
            steps = 0
            while c > 255:
                steps += 1
                if steps > 4094:
                    return False, bytes(out)
                string.append(self.suffix[c])
                c = self.prefix[c]
            string.append(c & 0xFF)
            string.reverse()
            string += tail
            first = string[0]
            for byte in string:
                if len(out) >= OUTPUT_LIMIT:
                    return False, bytes(out)
                out.append(byte)
            if nxt <= top:
                self.prefix[nxt] = old
                self.suffix[nxt] = first
                nxt += 1
            old = code

    # -- records -------------------------------------------------------------

    def record_draws(self, k):
        g = self.g
        self.init_block_key(k)
        N = 8192
        for _ in range(8):
            N -= g.A()
        for _ in range(8):
            N += g.B()
        return N

    def encrypt(self, plain):
        g = self.g
        out = bytearray()
        pos = 0
        k = -1
        while pos < len(plain):
            k += 1
            N = self.record_draws(k)
            block = bytearray(plain[pos:pos + N])
            pos += len(block)
            n = len(block)
            a = g.A()
            b = g.B()
            R = (256 * a + b) % n
            w = (g.A() % 3) + 10
            gg = g.B()
            h, l, m, o, t, u = g.A(), g.B(), g.A(), g.B(), g.A(), g.B()
            # rotate left by R
            block = block[R:] + block[:R]
            packed = self.compress(bytes(block), w) if n > 1 else None
            if packed is not None:
                body = bytearray(packed)
                F = 1
            else:
                body = block
                F = 0
            L = len(body)
            for i in range(L):
                s = g.A()
                v = g.B()
                if s % 3 != 0:
                    body[i] = (body[i] + v) & 0xFF
                else:
                    body[i] = (body[i] - v) & 0xFF
            off = 0
            sc = 0
            while True:
                K = len(self.block_key)
                feedback = bytes(body[off:off + K])
                m_len = min(K, L - off)
                for j in range(m_len):
                    body[off + j] ^= self.block_key[j]
                for p in range(m_len - 1, 0, -1):
                    j = self.draw_index(p)
                    body[off + p], body[off + j] = body[off + j], body[off + p]
                off += K
                if off >= L:
                    break
                sc += 1
                self.rekey(sc, feedback)
            H = (gg % 128) + 256
            header = bytearray((g.filler() >> 3) & 0xFF for _ in range(H))
            header[m % 128] = (L % 256) ^ h ^ o
            header[128 + t % 128] = (L // 256) ^ (F * 128) ^ l ^ u
            out += header + body
        return bytes(out)

    def decrypt(self, cipher):
        """Returns (code, output) for files without read, write or length
        errors other than a too-long record (-8/-18 reported as 'length')."""
        g = self.g
        out = bytearray()
        pos = 0
        k = -1
        bad = 0
        while pos < len(cipher):
            k += 1
            self.record_draws(k)
            a = g.A()
            b = g.B()
            R0 = 256 * a + b
            w = (g.A() % 3) + 10
            H = (g.B() % 128) + 256
            header = cipher[pos:pos + H].ljust(H, b"\0")
            pos += H
            h, l, m, o, t, u = g.A(), g.B(), g.A(), g.B(), g.A(), g.B()
            X = header[m % 128] ^ o
            Y = header[128 + t % 128] ^ u ^ l
            F = Y >> 7
            L = (Y % 128) * 256 + (X ^ h)
            if L > MAX_BODY or L == 0:
                return "length", bytes(out)
            body = bytearray(cipher[pos:pos + L].ljust(L, b"\0"))
            pos += L
            self.record_ends.append(min(pos, len(cipher)))
            masks = []
            for _ in range(L):
                s = g.A()
                v = g.B()
                masks.append((256 - v) & 0xFF if s % 3 != 0 else v)
            off = 0
            sc = 0
            while True:
                K = len(self.block_key)
                m_len = min(K, L - off)
                if m_len >= 2:
                    idx = {}
                    for p in range(m_len - 1, 0, -1):
                        idx[p] = self.draw_index(p)
                    for p in range(1, m_len):
                        j = idx[p]
                        body[off + p], body[off + j] = body[off + j], body[off + p]
                for j in range(m_len):
                    body[off + j] ^= self.block_key[j]
                feedback = bytes(body[off:off + K])
                off += K
                if off >= L:
                    break
                sc += 1
                self.rekey(sc, feedback)
            for i in range(L):
                body[i] = (body[i] + masks[i]) & 0xFF
            if F == 1:
                ok, plain = self.decompress(bytes(body), w)
                if not ok:
                    bad += 1
                    out += b"\n\n!!! START OF BAD BLOCK #%d !!!\n\n" % bad
                    out += plain
                    out += b"\n\n!!! END OF BAD BLOCK #%d !!!\n\n" % bad
                    if bad == 9:
                        break
                    continue
                block = bytearray(plain)
            else:
                block = body
            n = len(block)
            R = R0 % n
            if R:
                block = block[n - R:] + block[:n - R]
            out += block
        return (0 if bad == 0 else -20 - bad), bytes(out)


def encrypt(key, plain, seed_offset):
    return Cipher(key, len(plain), seed_offset).encrypt(plain)


def decrypt(key, cipher):
    return Cipher(key, len(cipher), 0).decrypt(cipher)
