// Music for the page's tests and benchmarks, as 16-bit PCM WAV files.
import {writeFileSync} from 'node:fs';

// A 16-bit PCM WAV of `frames` sample frames; `sampleAt(frame, channel)` gives each sample.
export function writePcmWav(path, {rate, channels, frames}, sampleAt) {
    const bytesPerFrame = 2 * channels;
    const data = Buffer.alloc(frames * bytesPerFrame);
    for (let i = 0; i < frames; ++i) {
        for (let channel = 0; channel < channels; ++channel) {
            data.writeInt16LE(sampleAt(i, channel), i * bytesPerFrame + 2 * channel);
        }
    }
    const header = Buffer.alloc(44);
    header.write('RIFF', 0);
    header.writeUInt32LE(36 + data.length, 4);
    header.write('WAVEfmt ', 8);
    header.writeUInt32LE(16, 16);
    header.writeUInt16LE(1, 20);
    header.writeUInt16LE(channels, 22);
    header.writeUInt32LE(rate, 24);
    header.writeUInt32LE(rate * bytesPerFrame, 28);
    header.writeUInt16LE(bytesPerFrame, 32);
    header.writeUInt16LE(16, 34);
    header.write('data', 36);
    header.writeUInt32LE(data.length, 40);
    writeFileSync(path, Buffer.concat([ header, data ]));
}

// For the video: a stereo low tone whose loudness steps every quarter second, so that the
// fountain's level changes, with a quieter second channel.
export function writeWav(path, seconds, rate = 44100) {
    writePcmWav(path, {rate, channels : 2, frames : Math.round(seconds * rate)}, (i, channel) => {
        const step = Math.floor((4 * i) / rate) % 5;
        const value = Math.round(Math.sin((2 * Math.PI * 110 * i) / rate) * 6000 * (1 + step));
        return channel === 0 ? value : value >> 1;
    });
}
