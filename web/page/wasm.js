// The one module that speaks to the WebAssembly module: every call of its functions and every
// look into its memory is here. The rest of the page hands over and gets back plain values,
// texts and byte arrays.

export const Width = 400;
export const Height = 300;

let m = null;
let table = null; // the settings as the module describes them, in the order of the file's lines

export async function loadStudioModule() {
    // emscripten's own script, written into the page before this one, defines the factory.
    m = await globalThis.createStudioModule();
    table = JSON.parse(text(m._studio_settings_table_json()));
}

function copyIn(bytes) {
    const at = m._studio_scratch(bytes.length);
    m.HEAPU8.set(bytes, at);
}

function text(pointer) { return m.UTF8ToString(pointer); }

// The values, one per line in the table's order, written where the module takes a settings list;
// returns that place.
function settingsList(values) {
    if (values.length !== table.length) {
        throw new Error(`${values.length} settings handed over, where glowmote.txt has ${
            table.length} lines`);
    }
    const at = m._studio_settings_list();
    m.HEAPF64.set(values, at >> 3);
    return at;
}

// The plug-in's parser and explainer over the bytes of a settings file: a value per line, and
// the explainer's account as data ({explanation, lines: [{number, setting, quoted, value, form,
// rawLine, warnings}]}).
export function explainSettings(bytes) {
    copyIn(bytes);
    const account = JSON.parse(text(m._studio_parse_settings()));
    const at = m._studio_parsed_values() >> 3;
    const values = Array.from(m.HEAPF64.subarray(at, at + table.length));
    return {values, ...account};
}

// The settings as the module describes them: [{name, kind, shipped, value, remark, min, max,
// step, meaning}], in the order of the file's lines (a copy).
export function settingsTable() { return structuredClone(table); }

// glowmote.txt in the plug-in's format.
export function formatSettings(values) {
    return text(m._studio_format_settings(settingsList(values)));
}

// ---- the live fountain ----

export function setLiveSettings(values) { m._studio_set_settings(settingsList(values)); }

export function startLive(seed, tick) { m._studio_start(seed, tick); }

// One frame at the tick with the level at the playback position (sample frames); returns the
// live particles.
export function liveFrame(tick, position) { return m._studio_frame(tick, position); }

// The level sample of the music at a playback position (sample frames), and of a sound input's
// 16-bit sample, as the plug-in gets them from a host.
export function levelAtPosition(position) { return m._studio_level_sample(position); }

export function inputLevelSample(sample) { return m._studio_input_level_sample(sample); }

// One frame at the tick with that level sample; returns the live particles.
export function liveFrameAtLevel(tick, levelSample) {
    return m._studio_frame_at_level(tick, levelSample);
}

// The last frame's picture as RGBA bytes, valid until the next call into the module.
export function livePicture() { return picturePixels(m._studio_picture(), Width, Height); }

function picturePixels(pointer, width, height) {
    return m.HEAPU8.subarray(pointer, pointer + width * height * 4);
}

// ---- music ----

// The built-in tune: {rate, channels, samples} with 16-bit samples interleaved.
export function tune() {
    const frames = m._studio_tune_frames();
    const at = m._studio_tune_samples() >> 1;
    return {
        rate : m._studio_tune_rate(),
        channels : 2,
        samples : m.HEAP16.slice(at, at + 2 * frames)
    };
}

export function tuneSeconds() { return m._studio_tune_frames() / m._studio_tune_rate(); }

export function tuneRate() { return m._studio_tune_rate(); }

// Channel 0 of a file, as the 16-bit samples a player hands the plug-in, for the live fountain.
export function useFileMusic(rate, channel0) {
    const at = m._studio_prepare_file_audio(rate, channel0.length) >> 1;
    m.HEAP16.set(channel0, at);
    m._studio_use_file_audio(1);
}

export function useTuneMusic() { m._studio_use_file_audio(0); }

// ---- the looks' previews: fountains of their own, 0 to 15 ----

export function startPreview(index, seed, tick, values) {
    m._studio_preview_start(index, seed, tick, settingsList(values));
}

export function previewFrame(index, tick, levelSample) {
    m._studio_preview_frame(index, tick, levelSample);
}

export function previewPicture(index) {
    return picturePixels(m._studio_preview_picture(index), Width, Height);
}

// ---- the still mode ----

// Returns an empty text when the still run has begun, else glowmote-render's reason.
export function beginStill(seed, fps, frame, values) {
    return m.ccall('studio_still_begin', 'string', [ 'string', 'string', 'string', 'number' ],
                   [ seed, fps, frame, settingsList(values) ]);
}

// Runs up to `count` more frames; true once the picture is made.
export function advanceStill(count) { return m._studio_still_advance(count) !== 0; }

export function stillFramesDone() { return m._studio_still_frames_done(); }

export function stillPicture() { return picturePixels(m._studio_still_picture(), Width, Height); }

// ---- the video's run ----

// The video's music from a WAV file's bytes, read as glowmote-render reads WAV: an empty text,
// else the reason.
export function readVideoWav(bytes) {
    copyIn(bytes);
    return text(m._studio_video_read_wav());
}

// The video's music: the built-in tune.
export function useTuneForVideo() { m._studio_video_use_tune(); }

// The video's music from another decoder: channel 0 as 16-bit samples at `rate`.
export function setVideoMusic(rate, channel0) {
    const at = m._studio_video_prepare_music(rate, channel0.length) >> 1;
    m.HEAP16.set(channel0, at);
}

export function videoMusic() {
    return {
        rate : m._studio_video_music_rate(),
        channels : m._studio_video_music_channels(),
        frames : m._studio_video_music_frames(),
    };
}

// `count` sample frames of the video's music from `first`, interleaved 16-bit samples (a copy).
export function videoMusicSamples(first, count) {
    const channels = m._studio_video_music_channels();
    const at = (m._studio_video_music_samples() >> 1) + first * channels;
    return m.HEAP16.slice(at, at + count * channels);
}

// glowmote-render's arguments into the scratch bytes, each ended by a NUL byte.
function copyArguments(args) {
    copyIn(new TextEncoder().encode(args.map((arg) => `${arg}\0`).join('')));
}

// The plan of a video with glowmote-render's arguments `args` of music `musicFrames` long at
// `rate`, the panel holding `parts` (VideoParts): {error} or {plan} with the frame's layout (see
// web/StudioSession.h).
export function planVideo({args, parts, musicFrames, rate}) {
    copyArguments(args);
    const answer = text(m._studio_video_plan(parts, musicFrames, rate));
    return answer.startsWith('{') ? {plan : JSON.parse(answer)} : {error : answer};
}

export const VideoParts = {
    title : 1,
    artist : 2,
    album : 4,
    cover : 8
};

// A picture for the video's frame, {width, height, data} with RGBA bytes: `which` is
// 'background' or 'cover'; null takes it away. An empty text, else the reason.
export function setVideoPicture(which, picture) {
    if (picture) {
        copyIn(picture.data);
    }
    return text(m._studio_video_picture(which === 'background' ? 0 : 1,
                                        picture ? picture.width : 0, picture ? picture.height : 0));
}

// The run, with the music and pictures handed over before: {error} or {plan}.
export function beginVideo({args, parts, values}) {
    const list = settingsList(values);
    copyArguments(args);
    const error = text(m._studio_video_begin(parts, list));
    return error ? {error} : {plan : JSON.parse(text(m._studio_video_plan_json()))};
}

// The frame's base (background and cover) as RGBA bytes (a copy), and the base with the text
// drawn on it handed back.
export function videoBase(width, height) {
    const pointer = m._studio_video_base();
    return m.HEAPU8.slice(pointer, pointer + width * height * 4);
}

export function setVideoBase(rgba) {
    copyIn(rgba);
    m._studio_video_set_base();
}

// Steps up to `count` of the frames before the clip; true once at its start.
export function skipToClip(count) { return m._studio_video_skip(count) !== 0; }

// The next frame's picture as RGBA bytes (valid until the next call into the module), or null
// once every frame is made.
export function nextVideoFrame(width, height) {
    const pointer = m._studio_video_next();
    return pointer ? picturePixels(pointer, width, height) : null;
}

export function endVideo() { m._studio_video_end(); }

// ---- pictures ----

// The sprite sheet as 60 by 60 RGBA bytes (a copy).
export function spriteSheet() {
    const pointer = m._studio_sprite_sheet();
    return m.HEAPU8.slice(pointer, pointer + 60 * 60 * 4);
}
