// The wiring: loads the module, builds the controls and connects each element to its module.
import {$} from './dom.js';
import {
    applyZoom,
    capFrameRate,
    fountain,
    liveSettingsChanged,
    onLiveFrame,
    pauseLive,
    setUpCanvas,
    startAgain,
    startFrameLoop,
    stepLive,
    watchPixelRatio
} from './fountain.js';
import {startListening, setUpListening, stopListening} from './listen.js';
import {buildLooksPanel, lookNamed, Looks, previewsFollow, useLook} from './looks.js';
import {
    ensureAudio,
    music,
    openAudioFile,
    restartMusic,
    showMusic,
    startAt,
    toggleMute,
    togglePlay,
    userStartsSound,
    useTune
} from './music.js';
import {
    applyTexts,
    buildControls,
    onSettingsChange,
    openSettingsFile,
    saveSettingsFile,
    setTexts,
    settings,
    settingsCount,
    useShippedValues
} from './settings.js';
import {refuseLink, renderStill, startStillMode, still} from './still.js';
import {setUpVideo} from './video.js';
import {enterBareView, setUpFullScreen} from './view.js';
import {loadStudioModule} from './wasm.js';

// A music file that plays ends listening to an input.
async function openMusicFile(file) {
    const before = music.file;
    await openAudioFile(file);
    if (music.file !== before) {
        stopListening();
    }
}

function dispatchFile(file, isDirectory) {
    if (isDirectory || /\.txt$/i.test(file.name) || file.type === 'text/plain') {
        openSettingsFile(file, isDirectory);
    } else {
        openMusicFile(file);
    }
}

// The longest seed, fps or frame a link may give: far longer than any number they take, and short
// enough to be handed to the module whole.
const LinkValueLimit = 100;

// The look and the values a link asks for; the reason when it cannot have them, else ''.
function linkSettings(parameters) {
    for (const name of ['seed', 'fps', 'frame']) {
        const length = (parameters.get(name) ?? '').length;
        if (length > LinkValueLimit) {
            return `${name}= is ${length} characters long, past the ${
                LinkValueLimit} a value of a link may have`;
        }
    }
    if (parameters.has('look')) {
        const name = parameters.get('look');
        const look = lookNamed(name);
        if (!look) {
            return `there is no look named "${name}"; the looks are ${
                Looks.map((known) => known.name).join(', ')}`;
        }
        useLook(look);
    }
    if (parameters.has('settings')) {
        const texts = parameters.get('settings').split(',');
        const count = parameters.get('settings') === '' ? 0 : texts.length;
        if (count !== settingsCount()) {
            return `settings= holds ${count} value${count === 1 ? '' : 's'}, ` +
                   `not ${countWords(settingsCount())}, one for each line of glowmote.txt`;
        }
        setTexts(texts);
        settings.fileAccounts = null;
    }
    return '';
}

// A small count in words, as the banner says it.
function countWords(count) {
    const words = [
        'none', 'one', 'two', 'three', 'four', 'five', 'six', 'seven', 'eight', 'nine', 'ten',
        'eleven', 'twelve'
    ];
    return words[count] ?? String(count);
}

// A frame rate as the still links write it: a number, or a fraction such as 30000/1001.
function frameRate(text) {
    const match = /^(\d+(?:\.\d+)?)(?:\/(\d+))?$/.exec(text ?? '');
    const fps = match ? Number(match[1]) / Number(match[2] ?? 1) : NaN;
    return fps > 0 && fps <= 1000 ? fps : 0;
}

// input=listen: at once where the browser allows it, else at the first click anywhere.
async function listenFromLink(device) {
    if (!(await startListening({labelContains : device}))) {
        document.addEventListener('pointerdown', () => startListening({labelContains : device}),
                                  {once : true});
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

// A file input behind its button: each chosen file to `open`, and the same file may be chosen
// again.
function wireFileButton(buttonId, inputId, open) {
    $(buttonId).addEventListener('click', () => $(inputId).click());
    $(inputId).addEventListener('change', (event) => {
        if (event.target.files[0]) {
            open(event.target.files[0]);
        }
        event.target.value = '';
    });
}

async function main() {
    await loadStudioModule();
    setUpCanvas();
    buildControls();
    buildLooksPanel();

    const parameters = new URLSearchParams(location.search);
    const bare = parameters.get('view') === 'bare';
    if (bare) {
        enterBareView();
    }
    if (parameters.has('frame')) {
        startStillMode(parameters);
        pauseLive(true);
    } else if (frameRate(parameters.get('fps'))) {
        capFrameRate(frameRate(parameters.get('fps')));
    }
    const refusal = linkSettings(parameters);
    if (refusal) {
        refuseLink(refusal);
    }
    if (parameters.has('seed') && /^\d{1,10}$/.test(parameters.get('seed'))) {
        fountain.seed = Number(parameters.get('seed')) >>> 0;
        $('seed').value = String(fountain.seed);
    }
    onSettingsChange((values) => {
        liveSettingsChanged(values);
        if (still) {
            renderStill();
        }
    });
    applyTexts();

    for (const radio of document.querySelectorAll('input[name=zoom]')) {
        radio.addEventListener('change', () => {
            fountain.zoom = Number(radio.value);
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
    $('use-tune').addEventListener('click', () => {
        stopListening();
        useTune();
    });
    wireFileButton('open-audio', 'audio-file', openMusicFile);
    wireFileButton('open-settings', 'settings-file', (file) => openSettingsFile(file, false));
    $('save').addEventListener('click', saveSettingsFile);
    $('shipped').addEventListener('click', useShippedValues);
    setUpDropping();
    // Sound needs a first gesture in most browsers; until then the music runs on the page's clock.
    document.addEventListener('pointerdown', userStartsSound, {once : true});
    document.addEventListener('keydown', userStartsSound, {once : true});
    ensureAudio();
    startAt(0);
    // The bare view has no controls: the tune's sound would play on with no way to stop it.
    if (bare && !music.muted) {
        toggleMute();
    }
    showMusic();
    setUpVideo();
    setUpListening();
    setUpFullScreen();
    onLiveFrame((tick, levelSample) => previewsFollow(tick, levelSample, fountain.seed));
    if (parameters.get('input') === 'listen') {
        listenFromLink(parameters.get('device') ?? '');
    }

    if (still) {
        renderStill();
    } else {
        document.body.dataset.state = 'live';
    }
    startFrameLoop();
    // For the frame-cost benchmark and users' own scripts.
    globalThis.glowmoteStudio = {fountain, stepLive};
}

main().catch((error) => {
    document.body.dataset.state = 'failed';
    document.body.insertAdjacentText('afterbegin', `glowmote-studio could not start: ${error}`);
});
