// The music the live fountain follows: the built-in tune or the user's file, played in a loop,
// and the playback position the fountain reads its level at.
import {
    ADTS,
    BlobSource,
    FLAC,
    Input,
    MATROSKA,
    MP3,
    MP4,
    OGG,
    QTFF,
    WAVE,
    WEBM
} from 'mediabunny';

import {$, setMessage} from './dom.js';
import {musicMemoryBytes, pastMemoryLimit} from './memory.js';
import {tune, tuneRate, tuneSeconds, useFileMusic, useTuneMusic} from './wasm.js';

// The music files mediabunny reads: those a person plays, not streams.
export const MusicFormats = [ MP3, WAVE, FLAC, OGG, MP4, QTFF, MATROSKA, WEBM, ADTS ];

export const music = {
    context : null,
    gain : null,
    buffer : null,
    name : 'the built-in tune',
    file : null, // the user's file while it plays; null for the built-in tune
    // The name of the file last asked for when it could not be opened and the music before it
    // goes on; null once a file is opened or the built-in tune is chosen.
    unopened : null,
    playing : true,
    muted : false,
    source : null,
    sourceStart : 0,  // context time at which the source began
    sourceOffset : 0, // seconds into the music at that moment
    clockStart : 0,   // page clock (s) at which the music was at 0, while no sound runs
    pausedAt : 0,
};

const changeListeners = [];
// `listener()` runs whenever other music is chosen, or a file asked for cannot be had.
export function onMusicChange(listener) { changeListeners.push(listener); }

function musicChanged() {
    for (const listener of changeListeners) {
        listener();
    }
}

// What the fountain follows when something new cannot be had.
export function musicGoesOn() {
    return music.file ? `${music.name} goes on.` : 'The built-in tune goes on.';
}

// A sample of the browser's (1 is full scale) as the 16-bit sample a player would hand the
// plug-in, and FFmpeg's converter glowmote-render: times 32768, rounded half to even, clipped.
export function sixteenBitSample(value) {
    const scaled = value * 32768;
    let rounded = Math.round(scaled);
    if (rounded - scaled === 0.5 && rounded % 2 !== 0) {
        --rounded;
    }
    // `| 0` makes -0 a plain 0.
    return Math.max(-32768, Math.min(32767, rounded)) | 0;
}

function pageSeconds() { return performance.now() / 1000; }

export function ensureAudio() {
    if (music.context) {
        return;
    }
    try {
        music.context = new AudioContext();
    } catch (error) {
        setMessage('music-message',
                   `This browser gives no sound (${error.message}); the fountain ` +
                       'still follows the music.',
                   true);
        return;
    }
    music.gain = music.context.createGain();
    music.gain.connect(music.context.destination);
    music.context.addEventListener('statechange', () => {
        if (music.playing) {
            startAt(positionSeconds());
        }
        showMusic();
    });
    music.buffer = tuneBuffer(music.context);
}

function tuneBuffer(context) {
    const {rate, channels, samples} = tune();
    const frames = samples.length / channels;
    const buffer = context.createBuffer(channels, frames, rate);
    for (let channel = 0; channel < channels; ++channel) {
        const data = buffer.getChannelData(channel);
        for (let i = 0; i < frames; ++i) {
            data[i] = samples[channels * i + channel] / 32768;
        }
    }
    return buffer;
}

function musicRate() { return music.file ? music.buffer.sampleRate : tuneRate(); }

function musicSeconds() { return music.file ? music.buffer.duration : tuneSeconds(); }

// Where playback is, in seconds: what the loudspeaker gives now while sound runs, else the page's
// clock.
function positionSeconds() {
    if (!music.playing) {
        return music.pausedAt;
    }
    const context = music.context;
    if (music.source && context && context.state === 'running') {
        const stamp = context.getOutputTimestamp();
        const heard = stamp.contextTime + (performance.now() - stamp.performanceTime) / 1000;
        return music.sourceOffset + Math.max(0, heard - music.sourceStart);
    }
    return pageSeconds() - music.clockStart;
}

export function startAt(seconds) {
    const looped = ((seconds % musicSeconds()) + musicSeconds()) % musicSeconds();
    if (music.source) {
        music.source.onended = null;
        try {
            music.source.stop();
        } catch (error) { /* never started */
        }
        music.source.disconnect();
        music.source = null;
    }
    music.clockStart = pageSeconds() - looped;
    const context = music.context;
    if (music.playing && context && context.state === 'running' && music.buffer) {
        music.source = context.createBufferSource();
        music.source.buffer = music.buffer;
        music.source.loop = true;
        music.source.connect(music.gain);
        music.sourceStart = context.currentTime;
        music.sourceOffset = looped;
        music.source.start(0, looped);
    }
}

// The playback position in sample frames of the music.
export function positionFrames() { return Math.floor(positionSeconds() * musicRate()); }

// Where playback is in the music, in seconds from its start (it loops).
export function playbackSeconds() {
    const length = musicSeconds();
    return ((positionSeconds() % length) + length) % length;
}

export function showMusic() {
    $('sound-hint').hidden = !music.context || music.context.state === 'running';
    $('music-name').textContent = music.name;
    $('play').textContent = music.playing ? 'Pause' : 'Play';
    $('mute').setAttribute('aria-pressed', String(music.muted));
    $('mute').textContent = music.muted ? 'Unmute' : 'Mute';
}

export function userStartsSound() {
    ensureAudio();
    if (music.context && music.context.state !== 'running') {
        music.context.resume().catch(() => {});
    }
}

export function setPlaying(playing) {
    if (playing === music.playing) {
        return;
    }
    if (!playing) {
        music.pausedAt = positionSeconds();
    }
    music.playing = playing;
    startAt(music.pausedAt);
    showMusic();
}

export function togglePlay() {
    userStartsSound();
    setPlaying(!music.playing);
}

export function restartMusic() {
    userStartsSound();
    music.pausedAt = 0;
    startAt(0);
}

export function toggleMute() {
    userStartsSound();
    music.muted = !music.muted;
    if (music.gain) {
        music.gain.gain.value = music.muted ? 0 : 1;
    }
    showMusic();
}

export function useTune() {
    userStartsSound();
    useTuneMusic();
    music.file = null;
    music.name = 'the built-in tune';
    if (music.context) {
        music.buffer = tuneBuffer(music.context);
    }
    music.pausedAt = 0;
    music.unopened = null;
    musicChanged();
    startAt(0);
    showMusic();
    setMessage('music-message', '', false);
}

// The music goes on as it was, with the reason the file could not be had.
function refuseFile(file, reason) {
    music.unopened = file.name;
    musicChanged();
    setMessage('music-message', `Cannot play ${file.name}: ${reason}. ${musicGoesOn()}`, true);
}

// How long the file's sound lasts and its channels, from its container alone, or null where
// mediabunny does not read the container (the browser's decoder may still).
async function soundShape(file) {
    const input = new Input({source : new BlobSource(file), formats : MusicFormats});
    try {
        const track = await input.getPrimaryAudioTrack();
        return track ? {seconds : await track.computeDuration(), channels : track.numberOfChannels}
                     : null;
    } catch (error) {
        return null;
    } finally {
        input.dispose();
    }
}

// Why decoding the file would take more memory than the page has, else an empty text. What
// mediabunny cannot measure is at least the file itself.
async function memoryRefusal(file) {
    const shape = (await soundShape(file)) ?? {seconds : 0, channels : 0};
    return pastMemoryLimit(
        'the music', musicMemoryBytes({fileBytes : file.size, rate : music.context.sampleRate, ...shape}));
}

export async function openAudioFile(file) {
    userStartsSound();
    if (!music.context) {
        refuseFile(file, 'this browser gives no sound');
        return;
    }
    const refusal = await memoryRefusal(file);
    if (refusal) {
        refuseFile(file, refusal);
        return;
    }
    let decoded;
    try {
        decoded = await music.context.decodeAudioData(await file.arrayBuffer());
    } catch (error) {
        refuseFile(file, `the browser cannot decode it as audio (${
                             error && error.message ? error.message : 'unknown format'})`);
        return;
    }
    // Channel 0 as the 16-bit samples a player would hand the plug-in.
    const samples = decoded.getChannelData(0);
    const channel0 = new Int16Array(samples.length);
    for (let i = 0; i < samples.length; ++i) {
        channel0[i] = sixteenBitSample(samples[i]);
    }
    useFileMusic(decoded.sampleRate, channel0);
    music.buffer = decoded;
    music.file = file;
    music.name = file.name;
    music.unopened = null;
    musicChanged();
    music.pausedAt = 0;
    music.playing = true;
    startAt(0);
    showMusic();
    setMessage('music-message', '', false);
}
