// Music for the video's tests and benchmark: a 16-bit PCM stereo WAV of a low tone whose loudness
// steps every quarter second, so that the fountain's level changes, with a quieter second channel.
import {writeFileSync} from 'node:fs';

export function writeWav(path, seconds, rate = 44100) {
    const frames = Math.round(seconds * rate);
    const data = Buffer.alloc(frames * 4);
    for (let i = 0; i < frames; ++i) {
        const step = Math.floor((4 * i) / rate) % 5;
        const value = Math.round(Math.sin((2 * Math.PI * 110 * i) / rate) * 6000 * (1 + step));
        data.writeInt16LE(value, 4 * i);
        data.writeInt16LE(value >> 1, 4 * i + 2);
    }
    const header = Buffer.alloc(44);
    header.write('RIFF', 0);
    header.writeUInt32LE(36 + data.length, 4);
    header.write('WAVEfmt ', 8);
    header.writeUInt32LE(16, 16);
    header.writeUInt16LE(1, 20);
    header.writeUInt16LE(2, 22);
    header.writeUInt32LE(rate, 24);
    header.writeUInt32LE(rate * 4, 28);
    header.writeUInt16LE(4, 32);
    header.writeUInt16LE(16, 34);
    header.write('data', 36);
    header.writeUInt32LE(data.length, 40);
    writeFileSync(path, Buffer.concat([ header, data ]));
}
