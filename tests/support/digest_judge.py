"""Judges a Digest Authorization line with Python's own parser and MD5.

Arguments: LINE METHOD PASSWORD. Prints True when the response in LINE is right, else False.
"""
import hashlib
import sys
from urllib.request import parse_http_list, parse_keqv_list

line, method, password = sys.argv[1:]
p = parse_keqv_list(parse_http_list(line.removeprefix('Digest ')))


def H(*parts):
    return hashlib.md5(':'.join(parts).encode()).hexdigest()


a1 = H(p['username'], p['realm'], password)
if p.get('algorithm') == 'MD5-sess':
    a1 = H(a1, p['nonce'], p['cnonce'])
a2 = H(method, p['uri'], *([H('')] if p.get('qop') == 'auth-int' else []))
middle = [p['nc'], p['cnonce'], p['qop']] if 'qop' in p else []
print(H(a1, p['nonce'], *middle, a2) == p['response'])
