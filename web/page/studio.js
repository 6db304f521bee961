'use strict';
// The page around the module: controls, music, files, the frame loop and the still mode. The
// module does the fountain, the parsing, the explaining and the file format; this script only
// hands values, ticks and bytes across and shows what comes back.

const SettingControls = [
    {
        name : 'Gravity',
        min : -1,
        max : 1,
        step : 0.01,
        meaning :
            'Added to each particle\'s downward speed per time unit; below 0 particles fall upward.'
    },
    {
        name : 'SizeDecay',
        min : 0,
        max : 10,
        step : 0.1,
        meaning :
            'Size a particle loses per time unit: they start at 80 to 255 and vanish below 50.'
    },
    {
        name : 'BounceDivisor',
        min : 0,
        max : 4,
        step : 0.05,
        meaning : 'At an edge the speed across it turns round and is divided by this; 1 keeps it.'
    },
    {
        name : 'ColorSpeed',
        min : 0,
        max : 20,
        step : 0.1,
        meaning : 'How far the launch colour moves toward its next target per time unit, in levels.'
    },
    {
        name : 'Drift',
        min : -10,
        max : 10,
        step : 0.1,
        meaning :
            'The sideways push of new particles at the start, in pixels per time unit; it sways.'
    },
    {
        name : 'DriftRate',
        min : -2,
        max : 2,
        step : 0.01,
        meaning : 'How much Drift changes per time unit; Drift turns back beyond -10 and 10.'
    },
    {
        name : 'SpriteStyle',
        min : 0,
        max : 3,
        step : 1,
        meaning : 'The look of new particles: 0, 1 or 2 one style, 3 style 0 or 1 at random.'
    },
];
const ShippedTexts = [ '0.2', '1.5', '1.4', '1.0', '0.0', '0.1', '2' ];
const Width = 400;
const Height = 300;
const StillFramesPerSlice = 120;

const page = {
    module : null,
    texts : ShippedTexts.slice(),
    values : [ 0.2, 1.5, 1.4, 1, 0, 0.1, 2 ],
    fileAccounts : null, // per line, from the last opened file until that line is edited
    seed : 1,
    frames : 0,
    zoom : 1,
    still : null, // { seed, fps, frame } in the still mode
    costs : [],
};

const $ = (id) => document.getElementById(id);

function setMessage(id, text, isError) {
    const element = $(id);
    element.textContent = text;
    element.classList.toggle('message-error', Boolean(isError));
}

// ---- the module's functions ---------------------------------------------------------------

function copyIn(bytes) {
    const at = page.module._studio_scratch(bytes.length);
    page.module.HEAPU8.set(bytes, at);
}

function text(pointer) { return page.module.UTF8ToString(pointer); }

function asciiBytes(string) {
    const bytes = new Uint8Array(string.length);
    for (let i = 0; i < string.length; ++i) {
        bytes[i] = string.charCodeAt(i) & 0xff;
    }
    return bytes;
}

// The plug-in's parser and explainer over file bytes: the seven values and each line's account
// (its first line, then its warnings).
function parseSettings(bytes) {
    copyIn(bytes);
    const explanation = text(page.module._studio_parse_settings());
    const values = [];
    for (let line = 0; line < 7; ++line) {
        values.push(page.module._studio_parsed_value(line));
    }
    const accounts = [];
    for (const row of explanation.split('\n')) {
        if (/^line \d+ /.test(row)) {
            accounts.push({summary : row.replace(/^line \d+ \([A-Za-z]+\): /, ''), warnings : []});
        } else if (row.startsWith('  warning: ') && accounts.length > 0) {
            accounts[accounts.length - 1].warnings.push(row.slice('  warning: '.length));
        }
    }
    return {values, accounts, explanation};
}

function formatSettings(values) { return text(page.module._studio_format_settings(...values)); }

// One line's value text as the plug-in reads it: the value it gives in the plug-in's own words.
function valueWords(values, line) {
    const file = formatSettings(values).split('\r\n')[line];
    return file.slice(0, file.indexOf(' '));
}

// ---- the settings controls ----------------------------------------------------------------

function buildControls() {
    const container = $('controls');
    SettingControls.forEach((control, line) => {
        const box = document.createElement('div');
        box.className = 'setting';
        box.id = `setting-${line}`;
        box.innerHTML = `
      <h3><label for="value-${line}">Line ${line + 1}: ${control.name}</label></h3>
      <p class="meaning" id="meaning-${line}">${control.meaning}</p>
      <div class="inputs">
        <input type="range" id="slider-${line}" min="${control.min}" max="${control.max}"
               step="${control.step}" aria-label="${control.name}, slider"
               aria-describedby="meaning-${line}">
        <input type="text" id="value-${line}" spellcheck="false" autocomplete="off"
               aria-describedby="meaning-${line} account-${line} warnings-${line}">
      </div>
      <p class="account" id="account-${line}"></p>
      <ul class="warnings" id="warnings-${line}" aria-live="polite"></ul>`;
        container.appendChild(box);
        $(`slider-${line}`)
            .addEventListener('input', (event) => { editLine(line, event.target.value); });
        $(`value-${line}`)
            .addEventListener('input', (event) => { editLine(line, event.target.value, true); });
    });
    buildStylePictures($('setting-6'));
}

// The sheet's own pictures of each style: its row of three colours (style 3: rows 0 and 1).
function buildStylePictures(box) {
    const sheetSize = 60;
    const cell = 20;
    const pointer = page.module._studio_sprite_sheet();
    const sheet = new ImageData(
        new Uint8ClampedArray(
            page.module.HEAPU8.slice(pointer, pointer + sheetSize * sheetSize * 4).buffer),
        sheetSize, sheetSize);
    const rows = (style) => (style === 3 ? [ 0, 1 ] : [ style ]);
    const group = document.createElement('fieldset');
    group.className = 'styles';
    group.innerHTML = '<legend class="visually-hidden">Sprite styles</legend>';
    for (let style = 0; style <= 3; ++style) {
        const canvas = document.createElement('canvas');
        canvas.width = sheetSize;
        canvas.height = cell * rows(style).length;
        rows(style).forEach((row, k) => {
            canvas.getContext('2d').putImageData(sheet, 0, (k - row) * cell, 0, row * cell,
                                                 sheetSize, cell);
        });
        const label = document.createElement('label');
        const words = style === 3 ? '3: 0 or 1 at random' : `${style}`;
        label.innerHTML = `<input type="radio" name="sprite-style" value="${style}">
      <img alt="Sprite style ${words}: the sheet's red, green and blue patterns" src="${
            canvas.toDataURL()}">
      <span>Style ${words}</span>`;
        label.querySelector('input').addEventListener('change', () => editLine(6, String(style)));
        group.appendChild(label);
    }
    box.appendChild(group);
}

// A new value text for one line, from its slider or its field.
function editLine(line, valueText, fromField) {
    page.texts[line] = valueText;
    if (page.fileAccounts) {
        page.fileAccounts[line] = null;
    }
    applyTexts({keepField : fromField ? line : -1});
}

// Reads the seven value texts with the plug-in's parser, as the lines of one file, and shows what
// they give.
function applyTexts({keepField = -1} = {}) {
    const parsed =
        parseSettings(asciiBytes(page.texts.map((t) => t.replace(/[\r\n]/g, '')).join('\r\n')));
    page.values = parsed.values;
    showValues(parsed.accounts, keepField);
    settingsChanged();
}

function showValues(accounts, keepField) {
    SettingControls.forEach((control, line) => {
        const value = page.values[line];
        const field = $(`value-${line}`);
        if (line !== keepField) {
            field.value = page.texts[line];
        }
        const slider = $(`slider-${line}`);
        if (Number.isFinite(value)) {
            slider.value = String(Math.min(control.max, Math.max(control.min, value)));
        }
        const account = (page.fileAccounts && page.fileAccounts[line]) || accounts[line];
        const fromFile =
            page.fileAccounts && page.fileAccounts[line] ? ' (from the opened file)' : '';
        $(`account-${line}`).textContent = `${account.summary}${fromFile}`;
        const list = $(`warnings-${line}`);
        list.replaceChildren(...account.warnings.map((warning) => {
            const item = document.createElement('li');
            item.textContent = `Warning: ${warning}`;
            return item;
        }));
    });
    for (const radio of document.querySelectorAll('input[name=sprite-style]')) {
        radio.checked = Number(radio.value) === page.values[6];
    }
}

function settingsChanged() {
    page.module._studio_set_settings(...page.values);
    updateStillLink();
    if (page.still) {
        renderStill();
    }
}

function settingsParameter() {
    return page.values.map((value, line) => valueWords(page.values, line)).join(',');
}

function updateStillLink() {
    const frame = Math.max(1, page.frames);
    $('still-link').href =
        `?seed=${page.seed}&fps=60&frame=${frame}&settings=${settingsParameter()}`;
}

// ---- settings files -----------------------------------------------------------------------

// The plug-in refuses only a file it cannot open or read; these are the messages it then shows,
// from the nearest platform error code.
const ReadFailureCodes = {
    NotFoundError : 2,
    NotReadableError : 5,
    SecurityError : 5
};
function readFailureMessage(error) {
    const code = ReadFailureCodes[error && error.name] || 30;
    return {
        2 : 'File not found',
        3 : 'Invalid filename',
        4 : 'Too many open files',
        5 : 'File access denied'
    }[code] ||
           `I/O error ${code}`;
}

async function openSettingsFile(file, isDirectory) {
    let bytes;
    try {
        if (isDirectory) {
            throw new DOMException('a folder', 'NotReadableError');
        }
        bytes = new Uint8Array(await file.arrayBuffer());
    } catch (error) {
        setMessage('settings-message',
                   `The plug-in would not start with this file: ` +
                       `${readFailureMessage(error)}\n${file.name}. Nothing was changed.`,
                   true);
        return;
    }
    const parsed = parseSettings(bytes);
    page.texts = parsed.values.map((value, line) => valueWords(parsed.values, line));
    page.fileAccounts = parsed.accounts.slice();
    $('file-explanation').textContent = parsed.explanation;
    const warned = parsed.accounts.filter((account) => account.warnings.length > 0).length;
    setMessage(
        'settings-message',
        `Opened ${file.name}: the values below are what the plug-in reads ` +
            `from it${warned ? `; ${warned} line${warned > 1 ? 's have' : ' has'} warnings` : ''}.`,
        false);
    applyTexts();
}

function saveSettingsFile() {
    const blob = new Blob([ asciiBytes(formatSettings(page.values)) ], {type : 'text/plain'});
    const link = document.createElement('a');
    link.href = URL.createObjectURL(blob);
    link.download = 'glowmote.txt';
    document.body.appendChild(link);
    link.click();
    link.remove();
    setTimeout(() => URL.revokeObjectURL(link.href), 10000);
    setMessage('settings-message', 'Saved glowmote.txt: put it into the player\'s Plugins folder.',
               false);
}

// ---- music --------------------------------------------------------------------------------

const music = {
    context : null,
    gain : null,
    buffer : null,
    name : 'the built-in tune',
    isTune : true,
    playing : true,
    muted : false,
    source : null,
    sourceStart : 0,  // context time at which the source began
    sourceOffset : 0, // seconds into the music at that moment
    clockStart : 0,   // page clock (s) at which the music was at 0, while no sound runs
    pausedAt : 0,
};

function pageSeconds() { return performance.now() / 1000; }

function ensureAudio() {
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
    const m = page.module;
    const frames = m._studio_tune_frames();
    const pointer = m._studio_tune_samples() >> 1;
    const buffer = context.createBuffer(2, frames, m._studio_tune_rate());
    for (let channel = 0; channel < 2; ++channel) {
        const data = buffer.getChannelData(channel);
        for (let i = 0; i < frames; ++i) {
            data[i] = m.HEAP16[pointer + 2 * i + channel] / 32768;
        }
    }
    return buffer;
}

function musicRate() {
    return music.isTune ? page.module._studio_tune_rate() : music.buffer.sampleRate;
}

function musicSeconds() {
    return music.isTune ? page.module._studio_tune_frames() / page.module._studio_tune_rate()
                        : music.buffer.duration;
}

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

function startAt(seconds) {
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

function positionFrames() { return Math.floor(positionSeconds() * musicRate()); }

function showMusic() {
    $('sound-hint').hidden = !music.context || music.context.state === 'running';
    $('music-name').textContent = music.name;
    $('play').textContent = music.playing ? 'Pause' : 'Play';
    $('mute').setAttribute('aria-pressed', String(music.muted));
    $('mute').textContent = music.muted ? 'Unmute' : 'Mute';
}

function userStartsSound() {
    ensureAudio();
    if (music.context && music.context.state !== 'running') {
        music.context.resume().catch(() => {});
    }
}

function togglePlay() {
    userStartsSound();
    if (music.playing) {
        music.pausedAt = positionSeconds();
        music.playing = false;
        startAt(music.pausedAt);
    } else {
        music.playing = true;
        startAt(music.pausedAt);
    }
    showMusic();
}

function restartMusic() {
    userStartsSound();
    music.pausedAt = 0;
    startAt(0);
}

function toggleMute() {
    userStartsSound();
    music.muted = !music.muted;
    if (music.gain) {
        music.gain.gain.value = music.muted ? 0 : 1;
    }
    showMusic();
}

function useTune() {
    userStartsSound();
    page.module._studio_use_file_audio(0);
    music.isTune = true;
    music.name = 'the built-in tune';
    if (music.context) {
        music.buffer = tuneBuffer(music.context);
    }
    music.pausedAt = 0;
    startAt(0);
    showMusic();
    setMessage('music-message', '', false);
}

async function openAudioFile(file) {
    userStartsSound();
    const goesOn = music.isTune ? 'The built-in tune goes on.' : `${music.name} goes on.`;
    if (!music.context) {
        setMessage('music-message',
                   `Cannot play ${file.name}: this browser gives no sound. ${goesOn}`, true);
        return;
    }
    let decoded;
    try {
        decoded = await music.context.decodeAudioData(await file.arrayBuffer());
    } catch (error) {
        setMessage('music-message',
                   `Cannot play ${file.name}: the browser cannot decode it as audio ` +
                       `(${error && error.message ? error.message : 'unknown format'}). ${goesOn}`,
                   true);
        return;
    }
    // Channel 0 as the 16-bit samples a player would hand the plug-in.
    const samples = decoded.getChannelData(0);
    const pointer = page.module._studio_prepare_file_audio(decoded.sampleRate, samples.length) >> 1;
    const heap = page.module.HEAP16;
    for (let i = 0; i < samples.length; ++i) {
        heap[pointer + i] = Math.max(-32768, Math.min(32767, Math.round(samples[i] * 32768)));
    }
    page.module._studio_use_file_audio(1);
    music.buffer = decoded;
    music.isTune = false;
    music.name = file.name;
    music.pausedAt = 0;
    music.playing = true;
    startAt(0);
    showMusic();
    setMessage('music-message', '', false);
}

// ---- the fountain -------------------------------------------------------------------------

let canvasContext = null;
let picture = null;

function drawPicture(pointer) {
    picture.data.set(page.module.HEAPU8.subarray(pointer, pointer + Width * Height * 4));
    canvasContext.putImageData(picture, 0, 0);
}

// One canvas pixel on `zoom` by `zoom` pixels of the display.
function applyZoom() {
    const canvas = $('fountain');
    const ratio = window.devicePixelRatio || 1;
    canvas.style.width = `${(Width * page.zoom) / ratio}px`;
    canvas.style.height = `${(Height * page.zoom) / ratio}px`;
}

// Again whenever the display's pixel ratio changes (page zoom, another screen).
function watchPixelRatio() {
    applyZoom();
    matchMedia(`(resolution: ${window.devicePixelRatio}dppx)`)
        .addEventListener('change', watchPixelRatio, {once : true});
}

let startTick = null;

function tickOf(time) {
    // The millisecond counter the plug-in reads, 32 bits wide.
    return Math.floor(time) >>> 0;
}

function startFountain(time) {
    page.frames = 0;
    startTick = tickOf(time);
    page.module._studio_set_settings(...page.values);
    page.module._studio_start(page.seed, startTick);
}

function frame(time) {
    requestAnimationFrame(frame);
    if (page.still) {
        return;
    }
    if (startTick === null) {
        startFountain(time);
        return;
    }
    const begun = performance.now();
    const live = page.module._studio_frame(tickOf(time), positionFrames());
    drawPicture(page.module._studio_picture());
    page.costs.push(performance.now() - begun);
    if (page.costs.length > 120) {
        page.costs.shift();
    }
    ++page.frames;
    $('frame-counter').textContent = `Frame ${page.frames}`;
    $('particle-count').textContent = `${live} particle${live === 1 ? '' : 's'}`;
    if (page.frames % 30 === 0) {
        const mean = page.costs.reduce((a, b) => a + b, 0) / page.costs.length;
        $('frame-cost').textContent = `${mean.toFixed(2)} ms per frame`;
        updateStillLink();
    }
    document.body.dataset.frames = String(page.frames);
    document.body.dataset.live = String(live);
}

function startAgain() {
    const seedText = $('seed').value.trim();
    if (!/^\d{1,10}$/.test(seedText) || Number(seedText) > 4294967295) {
        setMessage('seed-message', 'The seed is a whole number from 0 to 4294967295.', true);
        return;
    }
    setMessage('seed-message', '', false);
    page.seed = Number(seedText);
    startFountain(performance.now());
}

// ---- the still mode -----------------------------------------------------------------------

let stillTimer = null;

function renderStill() {
    const m = page.module;
    clearTimeout(stillTimer);
    document.body.dataset.state = 'still-running';
    const error = m.ccall('studio_still_begin', 'string',
                          [
                              'string', 'string', 'string', 'number', 'number', 'number', 'number',
                              'number', 'number', 'number'
                          ],
                          [ page.still.seed, page.still.fps, page.still.frame, ...page.values ]);
    if (error) {
        $('still-banner').textContent =
            `This link asks for a still that glowmote-render would refuse: ${error}.`;
        $('still-banner').classList.add('message-error');
        document.body.dataset.state = 'still-refused';
        return;
    }
    const total = Number(page.still.frame);
    const slice = () => {
        const done = m._studio_still_advance(StillFramesPerSlice);
        $('frame-counter').textContent = `Frame ${m._studio_still_frames_done()} of ${total}`;
        if (done) {
            drawPicture(m._studio_still_picture());
            document.body.dataset.state = 'still-ready';
        } else {
            stillTimer = setTimeout(slice, 0);
        }
    };
    slice();
}

function startStillMode(parameters) {
    page.still = {
        seed : parameters.get('seed') ?? '1',
        fps : parameters.get('fps') ?? '60',
        frame : parameters.get('frame'),
    };
    const banner = $('still-banner');
    banner.hidden = false;
    banner.textContent =
        `A still: frame ${page.still.frame} of seed ${page.still.seed} at ` +
        `${
            page.still
                .fps} frames per second, with the built-in tune, as glowmote-render draws it. `;
    const live = document.createElement('a');
    live.href = location.pathname;
    live.textContent = 'Back to the live fountain';
    banner.appendChild(live);
    $('particle-count').textContent = '';
}

// ---- drag and drop ------------------------------------------------------------------------

function dispatchFile(file, isDirectory) {
    if (isDirectory || /\.txt$/i.test(file.name) || file.type === 'text/plain') {
        openSettingsFile(file, isDirectory);
    } else {
        openAudioFile(file);
    }
}

function setUpDropping() {
    let depth = 0;
    const hint = $('drop-hint');
    document.addEventListener('dragenter', (event) => {
        event.preventDefault();
        ++depth;
        hint.hidden = false;
    });
    document.addEventListener('dragleave', () => {
        depth = Math.max(0, depth - 1);
        hint.hidden = depth === 0;
    });
    document.addEventListener('dragover', (event) => event.preventDefault());
    document.addEventListener('drop', (event) => {
        event.preventDefault();
        depth = 0;
        hint.hidden = true;
        const item = event.dataTransfer.items && event.dataTransfer.items[0];
        const entry = item && item.webkitGetAsEntry ? item.webkitGetAsEntry() : null;
        const file = event.dataTransfer.files[0];
        if (file) {
            dispatchFile(file, Boolean(entry && entry.isDirectory));
        }
    });
}

// ---- start --------------------------------------------------------------------------------

async function main() {
    page.module = await createStudioModule();
    canvasContext = $('fountain').getContext('2d', {alpha : false});
    picture = canvasContext.createImageData(Width, Height);
    buildControls();

    const parameters = new URLSearchParams(location.search);
    if (parameters.has('settings')) {
        page.texts = parameters.get('settings').split(',').slice(0, 7);
        while (page.texts.length < 7) {
            page.texts.push('');
        }
    }
    if (parameters.has('frame')) {
        startStillMode(parameters);
    }
    if (parameters.has('seed') && /^\d{1,10}$/.test(parameters.get('seed'))) {
        page.seed = Number(parameters.get('seed')) >>> 0;
        $('seed').value = String(page.seed);
    }
    applyTexts();

    for (const radio of document.querySelectorAll('input[name=zoom]')) {
        radio.addEventListener('change', () => {
            page.zoom = Number(radio.value);
            applyZoom();
        });
    }
    watchPixelRatio();

    $('start-again').addEventListener('click', startAgain);
    $('seed').addEventListener('keydown', (event) => {
        if (event.key === 'Enter') {
            startAgain();
        }
    });
    $('play').addEventListener('click', togglePlay);
    $('restart').addEventListener('click', restartMusic);
    $('mute').addEventListener('click', toggleMute);
    $('use-tune').addEventListener('click', useTune);
    $('open-audio').addEventListener('click', () => $('audio-file').click());
    $('audio-file').addEventListener('change', (event) => {
        if (event.target.files[0]) {
            openAudioFile(event.target.files[0]);
        }
        event.target.value = '';
    });
    $('open-settings').addEventListener('click', () => $('settings-file').click());
    $('settings-file').addEventListener('change', (event) => {
        if (event.target.files[0]) {
            openSettingsFile(event.target.files[0], false);
        }
        event.target.value = '';
    });
    $('save').addEventListener('click', saveSettingsFile);
    $('shipped').addEventListener('click', () => {
        page.texts = ShippedTexts.slice();
        page.fileAccounts = null;
        applyTexts();
    });
    setUpDropping();
    // Sound needs a first gesture in most browsers; until then the music runs on the page's clock.
    document.addEventListener('pointerdown', userStartsSound, {once : true});
    document.addEventListener('keydown', userStartsSound, {once : true});
    ensureAudio();
    startAt(0);
    showMusic();

    if (page.still) {
        renderStill();
    } else {
        document.body.dataset.state = 'live';
    }
    requestAnimationFrame(frame);
}

main().catch((error) => {
    document.body.dataset.state = 'failed';
    document.body.insertAdjacentText('afterbegin', `glowmote-studio could not start: ${error}`);
});
