// The video's plan, without the page: the options offered, the name of the saved file, its size
// before it is made and the progress line. Plain functions, tested with node.
import {megabytes, PageMemoryLimitBytes, pastMemoryLimit} from './memory.js';

export {megabytes};

export const VideoFormats = {
    mp4 : {extension : 'mp4', video : 'avc', audio : [ 'aac', 'opus' ], words : 'MP4 (H.264)'},
    webm : {extension : 'webm', video : 'vp9', audio : [ 'opus' ], words : 'WebM (VP9)'},
};
// The frame's shapes: the fountain alone at a whole scale, or a frame of its own size, as
// glowmote-render's --video-scale and --video-size take them.
// 'other' is a size of the user's own, `size` (WxH), which glowmote-render's checks judge.
export const VideoShapes = [ '1', '2', '3', '1080p', '720p', '4k', 'vertical', 'square', 'other' ];
export const VideoFits = [ 'whole', 'fill' ];
export const VideoRates = [ '60', '50', '30', '25', '24', '30000/1001' ];
// What each quality keeps: bits per pixel of the fountain per frame (the panel around it stands
// still and costs next to nothing), and the sound's bit rate.
export const VideoQualities = {
    high : {bitsPerPixel : 0.45, audio : 192000},
    standard : {bitsPerPixel : 0.3, audio : 128000},
    small : {bitsPerPixel : 0.15, audio : 96000},
};
// A download is held in the page's memory until it is handed to the browser.
export const DownloadLimitBytes = PageMemoryLimitBytes;

// The frame rate's text as a number of frames per second.
export function framesPerSecond(fps) {
    const [numerator, denominator = '1'] = String(fps).split('/');
    return Number(numerator) / Number(denominator);
}

// An empty text for options the panel offers, else what is wrong with them. The rest (times,
// colours) glowmote-render's own checks in the module judge.
export function checkVideoOptions({format, shape, fit, fps, quality}) {
    if (!Object.hasOwn(VideoFormats, format)) {
        return `the format is mp4 or webm, not ${format}`;
    }
    if (!VideoShapes.includes(String(shape))) {
        return `the frame is ${VideoShapes.join(', ')}, not ${shape}`;
    }
    if (!VideoFits.includes(fit)) {
        return `the fit is whole or fill, not ${fit}`;
    }
    if (!VideoRates.includes(String(fps))) {
        return `the frame rate is ${VideoRates.join(', ')}, not ${fps}`;
    }
    if (!Object.hasOwn(VideoQualities, quality)) {
        return `the quality is high, standard or small, not ${quality}`;
    }
    return '';
}

// glowmote-render's arguments for the frame: its shape and the fountain's fit in it.
export function shapeArguments({shape, size, fit}) {
    return /^[0-9]+$/.test(String(shape))
               ? [ '--video-scale', String(shape) ]
               : [ '--video-size', shape === 'other' ? String(size ?? '') : shape, '--video-fit', fit ];
}

// The saved file's name: the music's, with the format's extension in place of its own;
// glowmote for the built-in tune (no name) or a name that is all extension. A name that would be
// the music's own (clip.mp4 made into MP4) gets "-glowmote", so that saving it beside the music
// never replaces the music; the letters' case counts for nothing, as on most users' disks.
export function videoFileName(musicName, format) {
    const extension = VideoFormats[format].extension;
    const base = musicName ? String(musicName).replace(/[\\/]/g, '_') : '';
    const dot = base.lastIndexOf('.');
    const stem = dot > 0 ? base.slice(0, dot) : base;
    const name = `${stem.trim() ? stem : 'glowmote'}.${extension}`;
    return name.toLowerCase() === base.toLowerCase() ? `${stem}-glowmote.${extension}` : name;
}

// The video's bit rate: enough bits per pixel of the fountain (`pixels` of it) that the
// sprites' edges survive the codec.
export function videoBitrate({pixels, fps, quality}) {
    return Math.round(pixels * framesPerSecond(fps) * VideoQualities[quality].bitsPerPixel);
}

// A generous guess at the file's size: the encoders keep to their rates give or take a little.
export function estimatedBytes({pixels, fps, quality, seconds}) {
    const rate = videoBitrate({pixels, fps, quality}) + VideoQualities[quality].audio;
    return Math.ceil((rate * seconds * 1.25) / 8);
}

// Why a download of this size cannot be made, else an empty text.
export function downloadRefusal(bytes, limit = DownloadLimitBytes) {
    const past = pastMemoryLimit('the video', bytes, limit);
    return past && `${past}; choose a smaller frame, a lower rate or quality, a shorter clip, or ` +
                       'where to save it';
}

// Seconds as m:ss, or h:mm:ss from an hour on.
export function clock(seconds) {
    const whole = Math.max(0, Math.round(seconds));
    const s = String(whole % 60).padStart(2, '0');
    const minutes = Math.floor(whole / 60);
    if (minutes < 60) {
        return `${minutes}:${s}`;
    }
    return `${Math.floor(minutes / 60)}:${String(minutes % 60).padStart(2, '0')}:${s}`;
}

// The first seconds of a run are no speed to go by: the encoders start up, and a page busy with
// something else gives a slice now and then.
export const EstimateAfterSeconds = 3;

// The time left at the speed so far; null before there is a speed to go by.
export function secondsLeft({done, total, elapsed}) {
    if (!(done > 0) || !(elapsed >= EstimateAfterSeconds)) {
        return null;
    }
    return (elapsed * Math.max(0, total - done)) / done;
}

// "0:12 of 0:30 made, 0:05 left, 2.4 times real time": `made` and `total` in seconds of video,
// `elapsed` in seconds of the page's clock since the first frame was begun.
export function progressLine({made, total, elapsed}) {
    const left = secondsLeft({done : made, total, elapsed});
    const parts = [ `${clock(made)} of ${clock(total)} made` ];
    if (left !== null) {
        parts.push(`${clock(left)} left`, `${(made / elapsed).toFixed(1)} times real time`);
    }
    return parts.join(', ');
}
