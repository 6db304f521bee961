// The Video panel: the fountain of the chosen music as an MP4 or WebM file, made frame by frame
// off the page's clock by the module's glowmote-render run, encoded with WebCodecs and written by
// mediabunny's muxer.
import {
    AudioSample,
    AudioSampleSink,
    AudioSampleSource,
    BlobSource,
    BufferTarget,
    canEncodeAudio,
    canEncodeVideo,
    Input,
    Mp4OutputFormat,
    Output,
    StreamTarget,
    VideoSample,
    VideoSampleSource,
    WebMOutputFormat
} from 'mediabunny';

import {$, download, setMessage} from './dom.js';
import {fountain, pauseLive, SeedRule, typedSeed} from './fountain.js';
import {music, MusicFormats, onMusicChange, setPlaying, sixteenBitSample} from './music.js';
import {settings} from './settings.js';
import {
    AudioBitrate,
    checkVideoOptions,
    DownloadLimitBytes,
    downloadRefusal,
    estimatedBytes,
    framesPerSecond,
    megabytes,
    progressLine,
    runFrameCount,
    videoBitrate,
    VideoFormats,
    videoFileName
} from './video-plan.js';
import {
    beginVideo,
    endVideo,
    Height,
    nextVideoFrame,
    readVideoWav,
    setVideoMusic,
    useTuneForVideo,
    videoMusic,
    videoMusicSamples,
    Width
} from './wasm.js';

// Sample frames of music handed to the audio encoder at a time.
const AudioSlice = 8192;
// How long the page may be kept busy between two looks at its events.
const SliceMilliseconds = 30;

// Why a format is not offered in this browser, per format (empty while it is).
const unavailable = {
    mp4 : 'not checked yet',
    webm : 'not checked yet'
};
let job = null; // the video being made: {cancelled, output, file}

class VideoError extends Error {}

const hasSavePicker = () => typeof window.showSaveFilePicker === 'function';

// The codecs this browser encodes for a format at a size, or the reason it has none.
async function encoders(format, scale, fps) {
    const plan = VideoFormats[format];
    if (typeof VideoEncoder === 'undefined' || typeof AudioEncoder === 'undefined') {
        return {reason : 'this browser has no WebCodecs encoders'};
    }
    const width = Width * scale;
    const height = Height * scale;
    if (!(await canEncodeVideo(plan.video,
                               {width, height, bitrate : videoBitrate({scale, fps})}))) {
        return {reason : `this browser has no ${plan.video === 'avc' ? 'H.264' : 'VP9'} encoder`};
    }
    for (const audio of plan.audio) {
        if (await canEncodeAudio(
                audio, {numberOfChannels : 2, sampleRate : 48000, bitrate : AudioBitrate})) {
            return {video : plan.video, audio};
        }
    }
    return {reason : `this browser has no ${plan.audio.join(' or ')} sound encoder`};
}

async function probeFormats() {
    for (const format of Object.keys(VideoFormats)) {
        const found = await encoders(format, 1, '60');
        unavailable[format] = found.reason ?? '';
        const option = $('video-format').querySelector(`option[value=${format}]`);
        option.disabled = Boolean(found.reason);
        option.textContent =
            found.reason ? `${VideoFormats[format].words}: not offered, ${found.reason}`
                         : `${VideoFormats[format].words}${
                               found.audio === 'aac' ? ' with AAC sound' : ' with Opus sound'}`;
    }
    const select = $('video-format');
    if (unavailable[select.value]) {
        const usable = Object.keys(VideoFormats).find((format) => !unavailable[format]);
        if (usable) {
            select.value = usable;
        }
    }
    const reasons = Object.keys(VideoFormats)
                        .filter((format) => unavailable[format])
                        .map((format) => `${VideoFormats[format].words}: ${unavailable[format]}.`);
    $('video-formats-note').textContent = reasons.join(' ');
    document.body.dataset.videoFormats =
        Object.keys(VideoFormats).filter((format) => !unavailable[format]).join(' ');
    showLimit();
}

function options() {
    return {
        format : $('video-format').value,
        scale : Number($('video-scale').value),
        fps : $('video-fps').value,
        saveTo : hasSavePicker() && $('video-save-to').checked,
        // As they stand when the video is asked for: the seed as typed, Start again or not.
        seed : typedSeed(),
        values : settings.values.slice(),
    };
}

function showLimit() {
    const {scale, fps, saveTo} = options();
    const perMinute = estimatedBytes({scale, fps, seconds : 60});
    $('video-limit').textContent =
        saveTo ? 'The file is written as it is made, with no limit on its size.'
               : `A download is held in the page until it is done: up to ${
                     megabytes(DownloadLimitBytes)}, about ${
                     Math.floor(DownloadLimitBytes /
                                perMinute)} minutes of music at this scale and rate.`;
}

function setRunning(running) {
    $('make-video').disabled = running;
    $('cancel-video').disabled = !running;
    for (const id of ['video-format', 'video-scale', 'video-fps', 'video-save-to']) {
        $(id).disabled = running;
    }
    $('video-progress').hidden = !running;
    if (running) {
        $('video-progress').value = 0;
        $('video-progress-line').textContent = '';
    }
}

function isWav(bytes) {
    const tag = (at) => String.fromCharCode(...bytes.subarray(at, at + 4));
    return bytes.length >= 12 && (tag(0) === 'RIFF' || tag(0) === 'RF64') && tag(8) === 'WAVE';
}

// The music for the module's run: the built-in tune, a WAV file read as glowmote-render reads
// it, or anything else the browser's decoders take through mediabunny (then `track`, whose
// samples go to the module and the sound track in one decoding). Returns {track, seconds}.
async function openMusic(file) {
    if (!file) {
        useTuneForVideo();
        return {track : null, seconds : videoMusic().frames / videoMusic().rate};
    }
    const bytes = new Uint8Array(await file.arrayBuffer());
    if (isWav(bytes) && !readVideoWav(bytes)) {
        return {track : null, seconds : videoMusic().frames / videoMusic().rate};
    }
    let track;
    try {
        const input = new Input({source : new BlobSource(file), formats : MusicFormats});
        track = await input.getPrimaryAudioTrack();
    } catch (error) {
        throw cannotDecode(file, error.message || 'unknown format');
    }
    if (!track) {
        throw cannotDecode(file, 'it holds no sound track');
    }
    if (!(await track.canDecode())) {
        throw cannotDecode(file, `no decoder for ${track.codec ?? 'its codec'}`);
    }
    return {track, seconds : await track.computeDuration()};
}

function cannotDecode(file, why) {
    return new VideoError(`Cannot make a video of ${
        file.name}: the browser cannot decode it as audio (${why.replace(/\.$/, '')}).`);
}

// Decodes the track once: each sample to `take`, and channel 0 as 16-bit samples, as
// glowmote-render converts them, into the module.
async function decodeTrack(file, track, take) {
    const rate = track.sampleRate;
    let channel0 = new Int16Array(rate * 60);
    let frames = 0;
    try {
        for await (const sample of new AudioSampleSink(track).samples()) {
            const count = sample.numberOfFrames;
            const floats = new Float32Array(count);
            sample.copyTo(floats, {planeIndex : 0, format : 'f32-planar'});
            if (frames + count > channel0.length) {
                const grown = new Int16Array(Math.max(channel0.length * 2, frames + count));
                grown.set(channel0.subarray(0, frames));
                channel0 = grown;
            }
            for (let i = 0; i < count; ++i) {
                channel0[frames + i] = sixteenBitSample(floats[i]);
            }
            frames += count;
            if (!(await take(sample))) {
                return;
            }
        }
    } catch (error) {
        throw cannotDecode(file, error.message || 'a decoding error');
    }
    if (frames === 0) {
        throw cannotDecode(file, 'it holds no samples');
    }
    setVideoMusic(rate, channel0.subarray(0, frames));
}

// The module's music as audio samples from 0, a slice at a time.
function* moduleSamples() {
    const {rate, channels, frames} = videoMusic();
    for (let first = 0; first < frames; first += AudioSlice) {
        const count = Math.min(AudioSlice, frames - first);
        yield new AudioSample({
            data : videoMusicSamples(first, count),
            format : 's16',
            numberOfChannels : channels,
            sampleRate : rate,
            timestamp : first / rate,
        });
    }
}

// The part of a sample before `seconds`, or null when none is.
function cutAt(sample, seconds) {
    const frames = Math.min(sample.numberOfFrames,
                            Math.round((seconds - sample.timestamp) * sample.sampleRate));
    if (frames <= 0) {
        return null;
    }
    if (frames === sample.numberOfFrames) {
        return sample.clone();
    }
    const channels = sample.numberOfChannels;
    const data = new Float32Array(frames * channels);
    for (let c = 0; c < channels; ++c) {
        sample.copyTo(data.subarray(c * frames, (c + 1) * frames),
                      {planeIndex : c, format : 'f32-planar', frameCount : frames});
    }
    return new AudioSample({
        data,
        format : 'f32-planar',
        numberOfChannels : channels,
        sampleRate : sample.sampleRate,
        timestamp : sample.timestamp,
    });
}

const nextTask = () => new Promise((resolve) => setTimeout(resolve, 0));

function describeFailure(error, name) {
    if (error instanceof VideoError) {
        return error.message;
    }
    if (error && error.name === 'QuotaExceededError') {
        return `The disk is full: ${name} was not saved.`;
    }
    if (error && error.name === 'NotAllowedError') {
        return `The browser did not let the page write ${name}: no video was saved.`;
    }
    return `The video could not be made (${error && error.message ? error.message : error}); ` +
           'no file was saved.';
}

async function makeVideo() {
    if (job) {
        return;
    }
    $('video-go-on').hidden = true;
    const chosen = options();
    const problem = chosen.seed === null ? SeedRule : checkVideoOptions(chosen);
    if (problem) {
        setMessage('video-message', `No video: ${problem}.`, true);
        return;
    }
    if (music.unopened) {
        // The fountain fell back on other music; the video follows it only when asked to.
        setMessage('video-message',
                   `No video: ${music.unopened} could not be opened, and the fountain follows ${
                       music.name} instead. Open another file, or make the video of ${
                       music.name}.`,
                   true);
        const goOn = $('video-go-on');
        goOn.textContent = `Make it of ${music.name}`;
        goOn.hidden = false;
        return;
    }
    const name = videoFileName(music.file ? music.file.name : null, chosen.format);
    job = {cancelled : false, output : null, file : null};
    const wasPlaying = music.playing;
    const wasPaused = fountain.paused;
    try {
        if (chosen.saveTo) {
            let handle;
            try {
                handle = await window.showSaveFilePicker({suggestedName : name});
            } catch (error) {
                throw new VideoError(
                    error && error.name === 'AbortError'
                        ? 'No place to save was chosen: no video was made.'
                        : `The browser refused the save dialog (${error.message}).`);
            }
            job.file = await handle.createWritable();
        }
        setRunning(true);
        document.body.dataset.video = 'running';
        setMessage('video-message',
                   `Reading ${music.file ? music.file.name : 'the built-in tune'}…`, false);
        setPlaying(false);
        pauseLive(true);
        const opened = await openMusic(music.file);
        const found = await encoders(chosen.format, chosen.scale, chosen.fps);
        if (found.reason) {
            throw new VideoError(`No video: ${found.reason}.`);
        }
        if (!chosen.saveTo) {
            const refusal = downloadRefusal(
                estimatedBytes({scale : chosen.scale, fps : chosen.fps, seconds : opened.seconds}));
            if (refusal) {
                throw new VideoError(`No video: ${refusal}.`);
            }
        }
        await encode({chosen, found, opened, name});
        if (job.cancelled) {
            throw new VideoError('Cancelled: no video was saved.');
        }
        document.body.dataset.video = 'done';
    } catch (error) {
        await discard();
        // What was made of a video that is not saved says nothing any more.
        $('video-progress-line').textContent = '';
        setMessage('video-message',
                   job.cancelled ? 'Cancelled: no video was saved.' : describeFailure(error, name),
                   true);
        document.body.dataset.video = job.cancelled ? 'cancelled' : 'failed';
    } finally {
        endVideo();
        job = null;
        setRunning(false);
        pauseLive(wasPaused);
        setPlaying(wasPlaying);
    }
}

async function discard() {
    try {
        if (job.output && job.output.state !== 'finalized' && job.output.state !== 'canceled') {
            await job.output.cancel();
        }
    } catch (error) { /* already failed */
    }
    try {
        if (job.file) {
            // The chosen file keeps what it held: nothing written lands there.
            await job.file.abort();
        }
    } catch (error) { /* already gone */
    }
}

// The chosen file's writes, through a stream the muxer may close or cancel: only a finished
// video is committed to the file.
function writesTo(file) { return new WritableStream({write : (chunk) => file.write(chunk)}); }

async function encode({chosen, found, opened, name}) {
    const target =
        chosen.saveTo ? new StreamTarget(writesTo(job.file), {chunked : true}) : new BufferTarget();
    const format = chosen.format === 'mp4'
                       ? new Mp4OutputFormat({fastStart : chosen.saveTo ? false : 'in-memory'})
                       : new WebMOutputFormat();
    const output = new Output({format, target});
    job.output = output;
    const perSecond = framesPerSecond(chosen.fps);
    const video = new VideoSampleSource({
        codec : found.video,
        bitrate : videoBitrate(chosen),
        keyFrameInterval : 2,
        sizeChangeBehavior : 'deny',
    });
    const audio = new AudioSampleSource({codec : found.audio, bitrate : AudioBitrate});
    output.addVideoTrack(video, {frameRate : perSecond});
    output.addAudioTrack(audio);
    await output.start();

    let started = performance.now();
    let seconds = opened.seconds;
    const show = (made) => {
        $('video-progress').value = made / seconds;
        $('video-progress-line').textContent =
            progressLine({made, total : seconds, elapsed : (performance.now() - started) / 1000});
    };
    setMessage('video-message', `Making ${name}…`, false);
    let sliceStart = performance.now();
    // A look at the page's events now and then; false once cancelled.
    const breathe = async () => {
        if (performance.now() - sliceStart > SliceMilliseconds) {
            await nextTask();
            sliceStart = performance.now();
        }
        return !job.cancelled;
    };
    // The sound track first, as the music is decoded, as long as the video: the encoder's last
    // packet would otherwise run on past the last frame.
    const rate = opened.track ? opened.track.sampleRate : videoMusic().rate;
    const musicFrames = opened.track ? Math.round(opened.seconds * rate) : videoMusic().frames;
    const soundSeconds = runFrameCount({musicFrames, rate, fps : chosen.fps}) / perSecond;
    const take = async (sample) => {
        const cut = cutAt(sample, soundSeconds);
        if (cut) {
            await audio.add(cut);
            cut.close();
        }
        sample.close();
        return breathe();
    };
    if (opened.track) {
        await decodeTrack(music.file, opened.track, take);
    } else {
        for (const sample of moduleSamples()) {
            if (!(await take(sample))) {
                break;
            }
        }
    }
    if (job.cancelled) {
        return;
    }
    audio.close();
    const begun = beginVideo(
        {seed : chosen.seed, fps : chosen.fps, scale : chosen.scale, values : chosen.values});
    if (begun.error) {
        throw new VideoError(`No video: glowmote-render would refuse this run: ${begun.error}.`);
    }
    const frames = begun.frames;
    seconds = frames / perSecond;
    // The time left goes by the frames alone: the sound track is made by now.
    started = performance.now();
    const width = Width * chosen.scale;
    const height = Height * chosen.scale;
    for (let k = 0; k < frames; ++k) {
        const pixels = nextVideoFrame(chosen.scale);
        // A frame of the browser's own, which copies the pixels at once: mediabunny's copy of
        // raw pixels costs more than the encoding.
        const sample = new VideoSample(new VideoFrame(pixels, {
            format : 'RGBA',
            codedWidth : width,
            codedHeight : height,
            timestamp : Math.round((k * 1e6) / perSecond),
            duration : Math.round(1e6 / perSecond),
        }));
        await video.add(sample);
        sample.close();
        if (performance.now() - sliceStart > SliceMilliseconds) {
            show((k + 1) / perSecond);
            document.body.dataset.videoFrames = String(k + 1);
        }
        if (!(await breathe())) {
            return;
        }
    }
    video.close();
    await output.finalize();
    if (job.cancelled) {
        return;
    }
    show(seconds);
    if (chosen.saveTo) {
        await job.file.close();
        job.file = null;
        setMessage('video-message', `Saved ${name}.`, false);
    } else {
        download(new Blob([ target.buffer ], {type : format.mimeType}), name);
        setMessage('video-message', `Made ${name}: the browser saves it as a download.`, false);
    }
}

function cancelVideo() {
    if (job) {
        job.cancelled = true;
        $('cancel-video').disabled = true;
    }
}

export function setUpVideo() {
    if (!hasSavePicker()) {
        $('video-save-to-row').hidden = true;
    }
    $('make-video').addEventListener('click', makeVideo);
    $('cancel-video').addEventListener('click', cancelVideo);
    $('video-go-on').addEventListener('click', () => {
        music.unopened = null;
        makeVideo();
    });
    // The offer names the music it was made for: other music withdraws it.
    onMusicChange(() => {
        if (!$('video-go-on').hidden) {
            $('video-go-on').hidden = true;
            setMessage('video-message', '', false);
        }
    });
    for (const id of ['video-scale', 'video-fps', 'video-save-to']) {
        $(id).addEventListener('change', showLimit);
    }
    setRunning(false);
    probeFormats().catch((error) => {
        $('video-formats-note').textContent =
            `The encoders could not be checked: ${error.message}.`;
    });
}
