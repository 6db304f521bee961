// Listening to a sound input (a microphone, a line in, a loopback of what the machine plays): the
// live fountain's level sample then comes from the input as the plug-in gets it from a host,
// channel 0's latest sample at the frame's moment, as a 16-bit sample's high byte. The input is
// only read, never played, so nothing feeds back.
import {$, setMessage} from './dom.js';
import {music, musicGoesOn, setPlaying, sixteenBitSample, userStartsSound} from './music.js';
import {inputLevelSample} from './wasm.js';

// The input's own level: no processing that would change it.
const RawInput = {echoCancellation : false, noiseSuppression : false, autoGainControl : false};

const input = {
    stream : null,
    nodes : [],
    analyser : null,
    samples : null,
    label : '',
    deviceId : '',
    resumeMusic : false, // whether the music played before listening began
    starting : false,
};

export const isListening = () => input.stream !== null;

// The level sample of this moment while listening, else null.
export function listenedLevel() {
    if (!input.analyser) {
        return null;
    }
    input.analyser.getFloatTimeDomainData(input.samples);
    return inputLevelSample(sixteenBitSample(input.samples[input.samples.length - 1]));
}

function showInput(text, isError) {
    setMessage('input-status', text, isError);
    document.body.dataset.input = isListening() ? 'listening' : isError ? 'failed' : 'off';
    const button = $('listen');
    button.textContent = isListening() ? 'Stop listening' : 'Listen';
    button.setAttribute('aria-pressed', String(isListening()));
}

function refusal(error) {
    switch (error && error.name) {
    case 'NotAllowedError':
    case 'SecurityError':
        return 'The browser was not allowed to use a sound input';
    case 'NotFoundError':
    case 'OverconstrainedError':
        return 'No sound input was found';
    case 'NotReadableError':
    case 'AbortError':
        return 'The sound input could not be opened (another program may hold it)';
    default:
        return `The sound input could not be opened (${
            error && error.message ? error.message : 'unknown reason'})`;
    }
}

async function inputDevices() {
    const devices = await navigator.mediaDevices.enumerateDevices();
    return devices.filter((device) => device.kind === 'audioinput');
}

// The select lists the inputs by their labels, which the browser tells only once permission is
// given.
async function listDevices() {
    const select = $('input-device');
    const devices = await inputDevices();
    select.replaceChildren(...devices.map((device, k) => {
        const option = document.createElement('option');
        option.value = device.deviceId;
        option.textContent = device.label || `Sound input ${k + 1}`;
        option.selected = device.deviceId === input.deviceId;
        return option;
    }));
    select.hidden = !isListening() || devices.length === 0;
    $('input-device-label').hidden = select.hidden;
    return devices;
}

function release() {
    for (const track of input.stream ? input.stream.getTracks() : []) {
        track.onended = null;
        track.stop();
    }
    for (const node of input.nodes) {
        node.disconnect();
    }
    input.stream = null;
    input.nodes = [];
    input.analyser = null;
}

function attach(stream) {
    const context = music.context;
    const track = stream.getAudioTracks()[0];
    const source = context.createMediaStreamSource(stream);
    const splitter = context.createChannelSplitter(Math.max(1, source.channelCount));
    const analyser = context.createAnalyser();
    analyser.fftSize = 32;
    analyser.channelCount = 1;
    analyser.channelCountMode = 'explicit';
    // Channel 0 alone; an analyser is pulled by the browser without reaching the speakers.
    source.connect(splitter);
    splitter.connect(analyser, 0);
    release();
    input.stream = stream;
    input.nodes = [ source, splitter, analyser ];
    input.analyser = analyser;
    input.samples = new Float32Array(analyser.fftSize);
    input.label = track.label || 'the sound input';
    input.deviceId = track.getSettings().deviceId || '';
    track.onended = () => {
        const label = input.label;
        stopListening();
        showInput(`The sound input ${label} went away. ${musicGoesOn()}`, true);
    };
}

// Starts listening to the input `deviceId`, or to the first whose label holds `labelContains`,
// or else to the one last listened to where it is still there, or to the browser's choice. On
// any refusal the music goes on as before, with a message.
export async function startListening({deviceId = '', labelContains = ''} = {}) {
    if (input.starting) {
        return false;
    }
    input.starting = true;
    try {
        return await openInput(deviceId, labelContains);
    } finally {
        input.starting = false;
    }
}

// The input listened to last, while it is still there, else any: browsers take a preferred
// device only as a hint.
async function askLastOrAny(ask) {
    if (input.deviceId) {
        try {
            return await ask({exact : input.deviceId});
        } catch (error) {
            if (error.name === 'NotAllowedError' || error.name === 'SecurityError') {
                throw error;
            }
        }
    }
    return ask(null);
}

async function openInput(deviceId, labelContains) {
    userStartsSound();
    if (!music.context || !navigator.mediaDevices || !navigator.mediaDevices.getUserMedia) {
        showInput(`This browser gives no sound input. ${musicGoesOn()}`, true);
        return false;
    }
    const ask = (deviceChoice) => navigator.mediaDevices.getUserMedia(
        {audio : {...RawInput, ...(deviceChoice ? {deviceId : deviceChoice} : {})}, video : false});
    let stream;
    let note = '';
    try {
        stream = deviceId ? await ask({exact : deviceId}) : await askLastOrAny(ask);
        if (labelContains) {
            const match = (await inputDevices())
                              .find((device) => device.label.includes(labelContains));
            const opened = stream.getAudioTracks()[0].getSettings().deviceId;
            if (!match) {
                note = ` (no input's name holds "${labelContains}")`;
            } else if (match.deviceId !== opened) {
                stream.getTracks().forEach((track) => track.stop());
                stream = await ask({exact : match.deviceId});
            }
        }
    } catch (error) {
        if (stream) {
            stream.getTracks().forEach((track) => track.stop());
        }
        showInput(`${refusal(error)}. ${isListening() ? `Listening to ${input.label} goes on.`
                                                      : musicGoesOn()}`,
                  true);
        return false;
    }
    if (!isListening()) {
        input.resumeMusic = music.playing;
    }
    attach(stream);
    // The music would be heard by the input too: it waits while the fountain listens.
    setPlaying(false);
    await listDevices();
    showInput(`Listening to ${input.label}${note}`, false);
    return true;
}

export function stopListening() {
    if (!isListening()) {
        return;
    }
    release();
    if (input.resumeMusic) {
        setPlaying(true);
    }
    showInput('', false);
    listDevices();
}

export function setUpListening() {
    $('listen').addEventListener('click', () => {
        if (isListening()) {
            stopListening();
        } else {
            startListening();
        }
    });
    $('input-device').addEventListener('change', (event) => {
        startListening({deviceId : event.target.value});
    });
    if (navigator.mediaDevices) {
        navigator.mediaDevices.addEventListener('devicechange', () => {
            if (isListening()) {
                listDevices();
            }
        });
    }
    showInput('', false);
}
