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

import {repairedAvcRecord} from './avc-record.js';
import {$, download, setMessage} from './dom.js';
import {fountain, pauseLive, SeedRule, typedSeed} from './fountain.js';
import {missingCharacters, missingNote, withoutCharacters} from './glyphs.js';
import {
    music,
    MusicFormats,
    onMusicChange,
    playbackSeconds,
    setPlaying,
    sixteenBitSample
} from './music.js';
import {settings} from './settings.js';
import {
    checkVideoOptions,
    DownloadLimitBytes,
    downloadRefusal,
    estimatedBytes,
    framesPerSecond,
    megabytes,
    progressLine,
    shapeArguments,
    videoBitrate,
    VideoFormats,
    videoFileName,
    VideoQualities
} from './video-plan.js';
import {
    beginVideo,
    endVideo,
    nextVideoFrame,
    planVideo,
    readVideoWav,
    setVideoBase,
    setVideoMusic,
    setVideoPicture,
    skipToClip,
    useTuneForVideo,
    videoBase,
    videoMusic,
    videoMusicSamples,
    VideoParts
} from './wasm.js';

// Sample frames of music handed to the audio encoder at a time.
const AudioSlice = 8192;
// Frames stepped at a time on the way to a clip's start.
const SkipSlice = 600;
// How long the page may be kept busy between two looks at its events.
const SliceMilliseconds = 30;

// Why a format is not offered in this browser, per format (empty while it is).
const unavailable = {
    mp4 : 'not checked yet',
    webm : 'not checked yet'
};
let job = null; // the video being made: {cancelled, output, file}
// What the music's tags give the panel: its album and cover picture ({data, mimeType}), for the
// music they were read from.
const tags = {file : undefined, album : '', cover : null};
// The pictures chosen for the background and the cover, as files.
const chosenPictures = {background : null, cover : null};

class VideoError extends Error {}

const hasSavePicker = () => typeof window.showSaveFilePicker === 'function';

// The codecs this browser encodes for a format at a size and bit rate, or the reason it has none.
async function encoders(format, {width, height, bitrate}) {
    const plan = VideoFormats[format];
    if (typeof VideoEncoder === 'undefined' || typeof AudioEncoder === 'undefined') {
        return {reason : 'this browser has no WebCodecs encoders'};
    }
    if (!(await canEncodeVideo(plan.video, {width, height, bitrate}))) {
        return {
            reason : `this browser has no ${plan.video === 'avc' ? 'H.264' : 'VP9'} encoder${
                width === 400 && height === 300 ? '' : ` for ${width} × ${height}`}`
        };
    }
    const lacking = [];
    for (const audio of plan.audio) {
        if (await canEncodeAudio(audio, {numberOfChannels : 2, sampleRate : 48000,
                                         bitrate : VideoQualities.standard.audio})) {
            return {video : plan.video, audio, lacking};
        }
        lacking.push(audio);
    }
    return {reason : `this browser has no ${plan.audio.join(' or ')} sound encoder`};
}

const SoundNames = {
    aac : 'AAC',
    opus : 'Opus'
};

async function probeFormats() {
    const found = {};
    for (const format of Object.keys(VideoFormats)) {
        const codecs = await encoders(format, {width : 400, height : 300, bitrate : 2160000});
        found[format] = codecs;
        unavailable[format] = codecs.reason ?? '';
        const option = $('video-format').querySelector(`option[value=${format}]`);
        option.disabled = Boolean(codecs.reason);
        option.textContent =
            codecs.reason ? `${VideoFormats[format].words}: not offered, ${codecs.reason}`
                          : `${VideoFormats[format].words} with ${SoundNames[codecs.audio]} sound`;
    }
    const select = $('video-format');
    if (unavailable[select.value]) {
        const usable = Object.keys(VideoFormats).find((format) => !unavailable[format]);
        if (usable) {
            select.value = usable;
        }
    }
    // What this browser lacks: a format it cannot make, or the sound a format has in its place.
    const reasons = Object.keys(VideoFormats).map((format) => {
        const words = VideoFormats[format].words;
        if (unavailable[format]) {
            return `${words}: ${unavailable[format]}.`;
        }
        const {audio, lacking} = found[format];
        return lacking.length === 0
                   ? ''
                   : `${words}: ${SoundNames[audio]} sound, this browser has no ${
                         lacking.map((name) => SoundNames[name]).join(' or ')} encoder.`;
    });
    $('video-formats-note').textContent = reasons.filter(Boolean).join(' ');
    document.body.dataset.videoFormats =
        Object.keys(VideoFormats).filter((format) => !unavailable[format]).join(' ');
    showLimit();
}

// The title, artist and album the panel would draw.
function panelWords(withText) {
    return withText ? {
        title : $('video-title').value.trim(),
        artist : $('video-artist').value.trim(),
        album : tags.file === music.file ? tags.album : '',
    }
                    : {title : '', artist : '', album : ''};
}

// The characters of `words` that no font of the browser has, named under the fields; they are
// named as the words are typed, and again when the video is made.
function noteMissing(words) {
    const missing = missingCharacters(words.title, words.artist, words.album);
    setMessage('video-glyphs', missingNote(missing), true);
    return missing;
}

const showMissing = () => noteMissing(panelWords($('video-text').checked));

// What the panel holds besides the fountain: the words of each line and the cover's file, as
// they stand.
function panelContents(chosen) {
    const coverFile = chosen.cover === 'picture' ? chosenPictures.cover
                      : chosen.cover === 'music' && tags.cover
                          ? new Blob([ tags.cover.data ], {type : tags.cover.mimeType})
                          : null;
    const words = panelWords(chosen.text);
    const parts = (words.title ? VideoParts.title : 0) | (words.artist ? VideoParts.artist : 0) |
                  (words.album ? VideoParts.album : 0) | (coverFile ? VideoParts.cover : 0);
    return {words, coverFile, parts};
}

function options() {
    return {
        format : $('video-format').value,
        shape : $('video-size').value,
        size : $('video-size-other').value.trim(),
        fit : $('video-fit').value,
        background : $('video-background').value,
        colour : $('video-background-colour').value,
        text : $('video-text').checked,
        cover : $('video-cover').value,
        start : $('video-start').value.trim(),
        length : $('video-length').value.trim(),
        fade : $('video-fade').value.trim(),
        quality : $('video-quality').value,
        fps : $('video-fps').value,
        saveTo : hasSavePicker() && $('video-save-to').checked,
        // As they stand when the video is asked for: the seed as typed, Start again or not.
        seed : typedSeed(),
        values : settings.values.slice(),
    };
}

// glowmote-render's arguments for the chosen video, as its command line would take them.
function videoArguments(chosen) {
    const args = [
        '--video', `page.${chosen.format}`, '--seed', String(chosen.seed ?? 1), '--fps', chosen.fps,
        '--quality', chosen.quality, ...shapeArguments(chosen)
    ];
    if (chosen.background === 'colour') {
        args.push('--background', chosen.colour);
    } else if (chosen.background === 'picture') {
        // The picture itself is handed over decoded; its name only says that there is one.
        args.push('--background', 'picture');
    }
    for (const [option, value] of [['--start', chosen.start], ['--duration', chosen.length],
                                   ['--fade', chosen.fade]]) {
        if (value !== '') {
            args.push(option, value);
        }
    }
    if (!chosen.text) {
        args.push('--no-text');
    }
    if (chosen.cover === 'none') {
        args.push('--no-cover');
    }
    return args;
}

function showLimit() {
    const chosen = options();
    const {parts} = panelContents(chosen);
    $('video-fit').disabled = /^[0-9]+$/.test(chosen.shape) || Boolean(job);
    // Only the frame matters here: the clip's times are judged when the video is made.
    const {plan, error} = planVideo({
        args : [ '--video', `page.${chosen.format}`, ...shapeArguments(chosen) ],
        parts,
        musicFrames : 48000,
        rate : 48000
    });
    $('video-size-other').hidden = chosen.shape !== 'other';
    if (!plan) {
        // A size of the user's own that glowmote-render refuses: its reason, at once.
        $('video-limit').textContent = chosen.shape === 'other' && chosen.size ? `${error}.` : '';
        return;
    }
    const perMinute = estimatedBytes({
        pixels : plan.fountain.width * plan.fountain.height,
        fps : chosen.fps,
        quality : chosen.quality,
        seconds : 60
    });
    $('video-limit').textContent =
        chosen.saveTo
            ? 'The file is written as it is made, with no limit on its size.'
            : `A download is held in the page until it is done: up to ${
                  megabytes(DownloadLimitBytes)}, about ${
                  Math.floor(DownloadLimitBytes / perMinute)} minutes of music at ${plan.width} × ${
                  plan.height}, this rate and quality.`;
}

// The panel's choices, held still while a video is made.
const VideoControls = [
    'video-format', 'video-size', 'video-size-other', 'video-fit', 'video-background', 'video-background-colour',
    'video-background-choose', 'video-text', 'video-title', 'video-artist', 'video-cover',
    'video-cover-choose', 'video-start', 'video-from-here', 'video-length', 'video-fade',
    'video-quality', 'video-fps', 'video-save-to'
];

function setRunning(running) {
    $('make-video').disabled = running;
    $('cancel-video').disabled = !running;
    for (const id of VideoControls) {
        $(id).disabled = running;
    }
    if (!running) {
        showLimit();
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

// The part of `sample` inside the clip's sound (`span`: from sample frame `begin` of the music,
// `length` of them, faded over `fade` at each end as glowmote-render fades it), timed from the
// clip's start; null when none of it is.
function clipSample(sample, span) {
    const first = Math.round(sample.timestamp * sample.sampleRate);
    const from = Math.max(first, span.begin);
    const to = Math.min(first + sample.numberOfFrames, span.begin + span.length);
    if (to <= from) {
        return null;
    }
    const frames = to - from;
    const channels = sample.numberOfChannels;
    const data = new Float32Array(frames * channels);
    for (let c = 0; c < channels; ++c) {
        sample.copyTo(data.subarray(c * frames, (c + 1) * frames), {
            planeIndex : c,
            format : 'f32-planar',
            frameOffset : from - first,
            frameCount : frames
        });
    }
    for (let i = 0; i < frames && span.fade > 0; ++i) {
        const s = from - span.begin + i;
        const level = Math.min(s + 1, span.length - s, span.fade + 1);
        if (level <= span.fade) {
            for (let c = 0; c < channels; ++c) {
                data[c * frames + i] *= level / (span.fade + 1);
            }
        }
    }
    return new AudioSample({
        data,
        format : 'f32-planar',
        numberOfChannels : channels,
        sampleRate : sample.sampleRate,
        timestamp : (from - span.begin) / sample.sampleRate,
    });
}

// A PNG or JPEG file as {width, height, data} with RGBA bytes, decoded by the browser as it
// stands in the file (no colour conversion, alpha left alone), or the reason it cannot be.
async function decodePicture(blob, what) {
    let bitmap;
    try {
        bitmap = await createImageBitmap(blob, {colorSpaceConversion : 'none',
                                                premultiplyAlpha : 'none'});
    } catch (error) {
        throw new VideoError(`No video: the ${what} cannot be read as a picture.`);
    }
    const canvas = new OffscreenCanvas(bitmap.width, bitmap.height);
    const context = canvas.getContext('2d', {willReadFrequently : true});
    context.drawImage(bitmap, 0, 0);
    bitmap.close();
    const {data} = context.getImageData(0, 0, canvas.width, canvas.height);
    return {width : canvas.width, height : canvas.height, data : new Uint8Array(data.buffer)};
}

// Whether a line runs right to left: the browser's own dir=auto, decided by the first strong
// character (skipping digits, punctuation and isolates) as glowmote-render decides it.
function rightToLeftOf(text) {
    const probe = document.createElement('span');
    probe.dir = 'auto';
    probe.hidden = true;
    probe.textContent = text;
    document.body.append(probe);
    const rightToLeft = getComputedStyle(probe).direction === 'rtl';
    probe.remove();
    return rightToLeft;
}

// The text's user-perceived characters, so that a cut never parts a letter from its marks.
function graphemes(text) {
    if (typeof Intl.Segmenter !== 'function') {
        return Array.from(text);
    }
    return Array.from(new Intl.Segmenter(undefined, {granularity : 'grapheme'}).segment(text),
                      (part) => part.segment);
}

// One line of the panel in its box, with the browser's own text drawing at the box's font size:
// shrunk to fit down to seven tenths of it, then cut with an ellipsis, as the renderer does.
function drawLine(context, words, line) {
    const font = (pixels) => `${pixels}px "DejaVu Sans", sans-serif`;
    const widthOf = (text, pixels) => {
        context.font = font(pixels);
        return context.measureText(text).width;
    };
    let pixels = line.fontPixels;
    const smallest = Math.max(1, Math.floor((line.fontPixels * 7) / 10));
    let text = words;
    while (widthOf(text, pixels) > line.width && pixels > smallest) {
        pixels = Math.max(smallest, Math.min(pixels - 1, Math.floor((pixels * line.width) /
                                                                    widthOf(text, pixels))));
    }
    if (widthOf(text, pixels) > line.width) {
        const letters = graphemes(text);
        let low = 0;
        let high = letters.length;
        while (low < high) {
            const keep = Math.ceil((low + high) / 2);
            if (widthOf(`${letters.slice(0, keep).join('')}\u2026`, pixels) <= line.width) {
                low = keep;
            } else {
                high = keep - 1;
            }
        }
        text = `${letters.slice(0, low).join('')}\u2026`;
    }
    // The whole text's direction, so that the ellipsis of a cut line lands at its logical end.
    const rightToLeft = rightToLeftOf(words);
    context.save();
    context.beginPath();
    context.rect(line.x, line.y, line.width, line.height);
    context.clip();
    context.font = font(pixels);
    context.fillStyle = line.colour;
    context.textBaseline = 'alphabetic';
    context.direction = rightToLeft ? 'rtl' : 'ltr';
    context.textAlign = line.align === 'centre' ? 'center' : rightToLeft ? 'right' : 'left';
    const x = line.align === 'centre' ? line.x + line.width / 2
              : rightToLeft           ? line.x + line.width
                                      : line.x;
    context.fillText(text, x, line.baseline);
    context.restore();
}

// The panel's lines drawn onto the module's base, which takes it back.
function drawPanelText(plan, words) {
    if (plan.lines.length === 0) {
        return;
    }
    const canvas = new OffscreenCanvas(plan.width, plan.height);
    const context = canvas.getContext('2d', {willReadFrequently : true});
    const base = videoBase(plan.width, plan.height);
    context.putImageData(new ImageData(new Uint8ClampedArray(base.buffer), plan.width, plan.height),
                         0, 0);
    const missing = noteMissing(words);
    for (const line of plan.lines) {
        drawLine(context, withoutCharacters(words[line.role], missing), line);
    }
    const {data} = context.getImageData(0, 0, plan.width, plan.height);
    setVideoBase(new Uint8Array(data.buffer));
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
        // The plan from the music's length as its container gives it, before it is decoded.
        const panel = panelContents(chosen);
        const rate = opened.track ? opened.track.sampleRate : videoMusic().rate;
        const planned = planVideo({
            args : videoArguments(chosen),
            parts : panel.parts,
            musicFrames : opened.track ? Math.round(opened.seconds * rate) : videoMusic().frames,
            rate
        });
        if (planned.error) {
            throw new VideoError(
                `No video: glowmote-render would refuse this run: ${planned.error}.`);
        }
        const plan = planned.plan;
        const pixels = plan.fountain.width * plan.fountain.height;
        const bitrate = videoBitrate({pixels, fps : chosen.fps, quality : chosen.quality});
        const found =
            await encoders(chosen.format, {width : plan.width, height : plan.height, bitrate});
        if (found.reason) {
            throw new VideoError(`No video: ${found.reason}.`);
        }
        if (!chosen.saveTo) {
            const refusal = downloadRefusal(estimatedBytes({
                pixels,
                fps : chosen.fps,
                quality : chosen.quality,
                seconds : plan.frames / framesPerSecond(chosen.fps)
            }));
            if (refusal) {
                throw new VideoError(`No video: ${refusal}.`);
            }
        }
        // The pictures are read before the long work begins, so that a bad one stops it at once.
        const pictures = {
            background : chosen.background === 'picture' && chosenPictures.background
                             ? await decodePicture(chosenPictures.background, 'background picture')
                             : null,
            cover : panel.coverFile ? await decodePicture(panel.coverFile, 'cover picture') : null,
        };
        if (chosen.background === 'picture' && !pictures.background) {
            throw new VideoError('No video: choose the background picture first.');
        }
        await encode({chosen, found, opened, name, plan, bitrate, panel, pictures});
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

async function encode({chosen, found, opened, name, plan, bitrate, panel, pictures}) {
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
        bitrate,
        keyFrameInterval : 2,
        sizeChangeBehavior : 'deny',
        // The encoder's decoder configuration, put right before the muxer writes it: mediabunny
        // hands this same metadata to its muxer once this returns.
        onEncodedPacket : (packet, meta) => {
            if (found.video === 'avc' && meta?.decoderConfig?.description) {
                meta.decoderConfig = {
                    ...meta.decoderConfig,
                    description : repairedAvcRecord(meta.decoderConfig.description)
                };
            }
        },
    });
    const audio = new AudioSampleSource(
        {codec : found.audio, bitrate : VideoQualities[chosen.quality].audio});
    output.addVideoTrack(video, {frameRate : perSecond});
    output.addAudioTrack(audio);
    await output.start();

    let started = performance.now();
    let seconds = plan.frames / perSecond;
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
    // The sound track first, as the music is decoded: the clip's span of it (the whole song's
    // when it is not cut), as long as the video, faded as its pictures are.
    const take = async (sample) => {
        const cut = clipSample(sample, plan.sound);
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
    for (const which of [ 'background', 'cover' ]) {
        const refusal = setVideoPicture(which, pictures[which]);
        if (refusal) {
            throw new VideoError(`No video: ${refusal}.`);
        }
    }
    const begun =
        beginVideo({args : videoArguments(chosen), parts : panel.parts, values : chosen.values});
    if (begun.error) {
        throw new VideoError(`No video: glowmote-render would refuse this run: ${begun.error}.`);
    }
    const {width, height, frames} = begun.plan;
    // Where each part of the frame went, for whoever looks (the tests).
    document.body.dataset.videoLayout = JSON.stringify(begun.plan);
    drawPanelText(begun.plan, panel.words);
    if (begun.plan.first > 1) {
        setMessage('video-message', `Running the fountain up to the clip's start…`, false);
        while (!skipToClip(SkipSlice)) {
            if (!(await breathe())) {
                return;
            }
        }
        setMessage('video-message', `Making ${name}…`, false);
    }
    seconds = frames / perSecond;
    // The time left goes by the frames alone: the sound track is made by now.
    started = performance.now();
    for (let k = 0; k < frames; ++k) {
        const pixels = nextVideoFrame(width, height);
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

// Seconds as glowmote-render's --start takes them: m:ss.mmm.
export function clipTime(seconds) {
    const thousandths = Math.floor(seconds * 1000 + 1e-6);
    const minutes = Math.floor(thousandths / 60000);
    const rest = thousandths - minutes * 60000;
    return `${minutes}:${String(Math.floor(rest / 1000)).padStart(2, '0')}.${
        String(rest % 1000).padStart(3, '0')}`;
}

function showBackground() {
    const choice = $('video-background').value;
    $('video-background-colour').hidden = choice !== 'colour';
    $('video-background-choose').hidden = choice !== 'picture';
    $('video-background-name').hidden = choice !== 'picture';
}

function showCover() {
    const choice = $('video-cover').value;
    $('video-cover-choose').hidden = choice !== 'picture';
    $('video-cover-name').textContent =
        choice === 'picture' ? (chosenPictures.cover ? chosenPictures.cover.name : '')
        : choice === 'music' ? (tags.file !== music.file || !music.file ? ''
                                : tags.cover                            ? 'the music has a cover'
                                                                        : 'the music has none')
                             : '';
    showLimit();
}

// The title, artist, album and cover from the music's tags (mediabunny's reading of them), into
// the panel's fields: the title is the file's name where the music has no title tag; the built-in
// tune has neither.
async function readTags() {
    const file = music.file;
    if (tags.file === file) {
        return;
    }
    let read = {};
    if (file) {
        const input = new Input({source : new BlobSource(file), formats : MusicFormats});
        try {
            read = await input.getMetadataTags();
        } catch (error) {
            read = {}; // tags that cannot be read are no tags: the music may still play
        } finally {
            input.dispose();
        }
    }
    if (music.file !== file) {
        return; // other music came meanwhile
    }
    const images = read.images ?? [];
    const cover = images.find((image) => image.kind === 'coverFront') ?? images[0] ?? null;
    tags.file = file;
    tags.album = (read.album ?? '').trim();
    tags.cover = cover;
    const dot = file ? file.name.lastIndexOf('.') : -1;
    const stem = file ? (dot > 0 ? file.name.slice(0, dot) : file.name) : '';
    $('video-title').value = (read.title ?? '').trim() || stem;
    $('video-artist').value = (read.artist ?? '').trim();
    document.body.dataset.videoTags = file ? file.name : '';
    showMissing();
    showCover();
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
    for (const id of ['video-format', 'video-size', 'video-fit', 'video-text', 'video-cover',
                      'video-quality', 'video-fps', 'video-save-to']) {
        $(id).addEventListener('change', showLimit);
    }
    $('video-size-other').addEventListener('input', showLimit);
    for (const id of [ 'video-title', 'video-artist' ]) {
        $(id).addEventListener('input', showMissing);
        $(id).addEventListener('change', showMissing);
    }
    $('video-text').addEventListener('change', showMissing);
    $('video-background').addEventListener('change', showBackground);
    $('video-cover').addEventListener('change', showCover);
    for (const which of [ 'background', 'cover' ]) {
        $(`video-${which}-choose`).addEventListener('click', () => $(`video-${which}-file`).click());
        $(`video-${which}-file`).addEventListener('change', () => {
            const file = $(`video-${which}-file`).files[0];
            if (file) {
                chosenPictures[which] = file;
                $(`video-${which}-name`).textContent = file.name;
                showLimit();
            }
        });
    }
    $('video-from-here').addEventListener('click', () => {
        $('video-start').value = clipTime(playbackSeconds());
    });
    onMusicChange(() => {
        readTags().catch(() => {});
    });
    readTags().catch(() => {});
    setRunning(false);
    probeFormats().catch((error) => {
        $('video-formats-note').textContent =
            `The encoders could not be checked: ${error.message}.`;
    });
}
