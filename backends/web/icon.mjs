// The app's larger icons from the 128-pixel one, each icon pixel a block of
// the larger one (nearest neighbour, so that no edge is blurred), for the web
// app manifest, which asks for 192 and 512 pixels. A maskable icon has the
// picture in its middle four fifths, on the page's black, so that the round
// or rounded mask a system cuts it with (a circle four fifths across at the
// least) leaves all of its round picture.
//
//   node icon.mjs IN.png SIZE OUT.png [maskable]

import fs from 'node:fs';
import zlib from 'node:zlib';

const [from, size, to, kind] = process.argv.slice(2);
const n = Number(size);
const maskable = kind === 'maskable';
const png = fs.readFileSync(from);
const chunks = [];
for (let at = 8; at < png.length;) {
  const len = png.readUInt32BE(at), type = png.toString('latin1', at + 4, at + 8);
  chunks.push([type, png.subarray(at + 8, at + 8 + len)]);
  at += 12 + len;
}
const ihdr = chunks.find(([t]) => t === 'IHDR')[1];
const w = ihdr.readUInt32BE(0), h = ihdr.readUInt32BE(4);
if (ihdr[8] !== 8 || ihdr[9] !== 6 || ihdr[12] !== 0) throw new Error(`${from}: only 8-bit RGBA, not interlaced`);
const raw = zlib.inflateSync(Buffer.concat(chunks.filter(([t]) => t === 'IDAT').map(([, d]) => d)));

// The rows without their filters.
const stride = w * 4, pixels = Buffer.alloc(stride * h);
for (let y = 0; y < h; y++) {
  const f = raw[y * (stride + 1)], line = raw.subarray(y * (stride + 1) + 1, (y + 1) * (stride + 1));
  for (let i = 0; i < stride; i++) {
    const a = i >= 4 ? pixels[y * stride + i - 4] : 0, b = y ? pixels[(y - 1) * stride + i] : 0;
    const c = i >= 4 && y ? pixels[(y - 1) * stride + i - 4] : 0;
    const p = a + b - c, pa = Math.abs(p - a), pb = Math.abs(p - b), pc = Math.abs(p - c);
    const pred = [0, a, b, (a + b) >> 1, pa <= pb && pa <= pc ? a : pb <= pc ? b : c][f];
    pixels[y * stride + i] = (line[i] + pred) & 0xFF;
  }
}

const out = Buffer.alloc((n * 4 + 1) * n);
// The picture's square in the icon: all of it, or the middle four fifths.
const m = maskable ? Math.round(n * 4 / 5) : n, at0 = (n - m) >> 1;
for (let y = 0; y < n; y++) {
  for (let x = 0; x < n; x++) {
    const o = y * (n * 4 + 1) + 1 + x * 4, px = x - at0, py = y - at0;
    if (maskable) out[o + 3] = 255;  // opaque black around the picture
    if (px < 0 || py < 0 || px >= m || py >= m) continue;
    const from = (Math.floor(py * h / m) * w + Math.floor(px * w / m)) * 4;
    if (!maskable) { pixels.copy(out, o, from, from + 4); continue; }
    // On black: the colour weighed by its alpha.
    const a = pixels[from + 3];
    for (let c = 0; c < 3; c++) out[o + c] = Math.round(pixels[from + c] * a / 255);
  }
}

const crcTable = Array.from({ length: 256 }, (_, k) => {
  let c = k;
  for (let i = 0; i < 8; i++) c = c & 1 ? 0xEDB88320 ^ (c >>> 1) : c >>> 1;
  return c >>> 0;
});
const crc = (buf) => {
  let c = 0xFFFFFFFF;
  for (const b of buf) c = crcTable[(c ^ b) & 0xFF] ^ (c >>> 8);
  return (c ^ 0xFFFFFFFF) >>> 0;
};
const chunk = (type, data) => {
  const head = Buffer.alloc(8);
  head.writeUInt32BE(data.length, 0);
  head.write(type, 4, 'latin1');
  const tail = Buffer.alloc(4);
  tail.writeUInt32BE(crc(Buffer.concat([head.subarray(4), data])), 0);
  return Buffer.concat([head, data, tail]);
};
const header = Buffer.from(ihdr);
header.writeUInt32BE(n, 0);
header.writeUInt32BE(n, 4);
fs.writeFileSync(to, Buffer.concat([png.subarray(0, 8), chunk('IHDR', header),
  chunk('IDAT', zlib.deflateSync(out, { level: 9 })), chunk('IEND', Buffer.alloc(0))]));
