// Reads the 8-bit RGB and RGBA PNG files glowmote-render writes (no interlacing, no palette) as
// RGBA bytes.
import {inflateSync} from 'node:zlib';

export function decodePng(file) {
    const signature = [ 137, 80, 78, 71, 13, 10, 26, 10 ];
    if (!signature.every((byte, i) => file[i] === byte)) {
        throw new Error('not a PNG file');
    }
    let width = 0;
    let height = 0;
    let channels = 0;
    const data = [];
    for (let at = 8; at < file.length;) {
        const length = file.readUInt32BE(at);
        const type = file.toString('latin1', at + 4, at + 8);
        const body = file.subarray(at + 8, at + 8 + length);
        if (type === 'IHDR') {
            width = body.readUInt32BE(0);
            height = body.readUInt32BE(4);
            const [depth, colour, , , interlace] = body.subarray(8);
            if (depth !== 8 || (colour !== 2 && colour !== 6) || interlace !== 0) {
                throw new Error('only 8-bit RGB or RGBA PNG files without interlacing');
            }
            channels = colour === 2 ? 3 : 4;
        } else if (type === 'IDAT') {
            data.push(body);
        }
        at += 12 + length;
    }
    const raw = inflateSync(Buffer.concat(data));
    const stride = width * channels;
    const rows = Buffer.alloc(stride * height);
    for (let y = 0; y < height; ++y) {
        const filter = raw[y * (stride + 1)];
        const line = raw.subarray(y * (stride + 1) + 1, (y + 1) * (stride + 1));
        for (let x = 0; x < stride; ++x) {
            const left = x >= channels ? rows[y * stride + x - channels] : 0;
            const up = y > 0 ? rows[(y - 1) * stride + x] : 0;
            const upLeft = y > 0 && x >= channels ? rows[(y - 1) * stride + x - channels] : 0;
            let predictor = 0;
            if (filter === 1)
                predictor = left;
            else if (filter === 2)
                predictor = up;
            else if (filter === 3)
                predictor = (left + up) >> 1;
            else if (filter === 4) {
                const p = left + up - upLeft;
                const pa = Math.abs(p - left);
                const pb = Math.abs(p - up);
                const pc = Math.abs(p - upLeft);
                predictor = pa <= pb && pa <= pc ? left : pb <= pc ? up : upLeft;
            }
            rows[y * stride + x] = (line[x] + predictor) & 0xff;
        }
    }
    const rgba = Buffer.alloc(width * height * 4);
    for (let i = 0; i < width * height; ++i) {
        for (let c = 0; c < 3; ++c) {
            rgba[i * 4 + c] = rows[i * channels + c];
        }
        rgba[i * 4 + 3] = channels === 4 ? rows[i * channels + 3] : 255;
    }
    return {width, height, rgba};
}
