// The settings, a line of glowmote.txt each: their controls, what the plug-in's parser makes of
// each, and glowmote.txt opened and saved.
import {$, download, setMessage} from './dom.js';
import {explainSettings, formatSettings, settingsTable, spriteSheet} from './wasm.js';

// Each line's name, shipped value text, control range and meaning, from the module's table.
let SettingControls = [];
let ShippedTexts = [];
// The line whose controls add the sprite sheet's pictures of each style.
const StyleSetting = 'SpriteStyle';
let styleLine = -1;

export const settings = {
    texts : [],
    values : [],
    fileAccounts : null, // per line, from the last opened file until that line is edited
    // The file or look last opened, while the values are still the ones it gives: {values, look
    // (its name, or null for a file), message (what the settings message said of it)}.
    opened : null,
};

const changeListeners = [];
// `listener(values)` runs whenever the values in force change.
export function onSettingsChange(listener) { changeListeners.push(listener); }

export function asciiBytes(string) {
    const bytes = new Uint8Array(string.length);
    for (let i = 0; i < string.length; ++i) {
        bytes[i] = string.charCodeAt(i) & 0xff;
    }
    return bytes;
}

// One line's value text as the plug-in reads it: the value it gives in the plug-in's own words.
function valueWords(values, line) {
    const file = formatSettings(values).split('\r\n')[line];
    return file.slice(0, file.indexOf(' '));
}

// How many lines glowmote.txt has, a setting each.
export const settingsCount = () => SettingControls.length;

// The values as a still link's settings parameter.
export function settingsParameter() {
    return settings.values.map((value, line) => valueWords(settings.values, line)).join(',');
}

export function buildControls() {
    SettingControls = settingsTable();
    ShippedTexts = SettingControls.map((control) => control.shipped);
    settings.texts = ShippedTexts.slice();
    settings.values = SettingControls.map((control) => control.value);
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
    styleLine = SettingControls.findIndex((control) => control.name === StyleSetting);
    if (styleLine >= 0) {
        buildStylePictures($(`setting-${styleLine}`));
    }
}

// The sheet's own pictures of each style: its row of three colours (style 3: rows 0 and 1).
function buildStylePictures(box) {
    const sheetSize = 60;
    const cell = 20;
    const sheet = new ImageData(new Uint8ClampedArray(spriteSheet().buffer), sheetSize, sheetSize);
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
        label.querySelector('input').addEventListener('change', () => editLine(styleLine, String(style)));
        group.appendChild(label);
    }
    box.appendChild(group);
}

// A new value text for one line, from its slider or its field.
function editLine(line, valueText, fromField) {
    settings.texts[line] = valueText;
    if (settings.fileAccounts) {
        settings.fileAccounts[line] = null;
    }
    applyTexts({keepField : fromField ? line : -1});
}

// Value texts from a link: up to one per line, the rest empty.
export function setTexts(texts) {
    settings.texts = SettingControls.map((control, line) => texts[line] ?? '');
}

// Reads the value texts with the plug-in's parser, as the lines of one file, and shows what
// they give.
export function applyTexts({keepField = -1} = {}) {
    const parsed = explainSettings(
        asciiBytes(settings.texts.map((t) => t.replace(/[\r\n]/g, '')).join('\r\n')));
    settings.values = parsed.values;
    forgetOpenedOnceChanged();
    showValues(parsed.lines, keepField);
    for (const listener of changeListeners) {
        listener(settings.values);
    }
}

// Once a value differs from what the opened file or look gives, the page no longer says that the
// values are that file's.
function forgetOpenedOnceChanged() {
    const opened = settings.opened;
    if (!opened || settings.values.every((value, line) => Object.is(value, opened.values[line]))) {
        return;
    }
    settings.opened = null;
    if ($('settings-message').textContent === opened.message) {
        setMessage('settings-message', '', false);
    }
}

// What the explainer says of one line's value text.
const summary = (line) => `${line.quoted} gives ${line.value} (${line.form})`;

function showValues(lines, keepField) {
    SettingControls.forEach((control, line) => {
        const value = settings.values[line];
        const field = $(`value-${line}`);
        if (line !== keepField) {
            field.value = settings.texts[line];
        }
        const slider = $(`slider-${line}`);
        if (Number.isFinite(value)) {
            slider.value = String(Math.min(control.max, Math.max(control.min, value)));
        }
        const fromFile = settings.fileAccounts && settings.fileAccounts[line];
        const account = fromFile || lines[line];
        $(`account-${line}`).textContent =
            `${summary(account)}${fromFile ? ' (from the opened file)' : ''}`;
        $(`warnings-${line}`).replaceChildren(...account.warnings.map((warning) => {
            const item = document.createElement('li');
            item.textContent = `Warning: ${warning}`;
            return item;
        }));
    });
    for (const radio of document.querySelectorAll('input[name=sprite-style]')) {
        radio.checked = Number(radio.value) === settings.values[styleLine];
    }
}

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

export async function openSettingsFile(file, isDirectory) {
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
    useSettingsBytes(bytes, file.name);
}

// The bytes of a settings file, `title` in the words of the message: its values into the
// controls, with each line's account as the file gives it. `look` names the look they are.
export function useSettingsBytes(bytes, title, look = null) {
    const parsed = explainSettings(bytes);
    settings.texts = parsed.values.map((value, line) => valueWords(parsed.values, line));
    settings.fileAccounts = parsed.lines.slice();
    $('file-explanation').textContent = parsed.explanation;
    const warned = parsed.lines.filter((line) => line.warnings.length > 0).length;
    const message =
        `Opened ${title}: the values below are what the plug-in reads ` +
        `from it${warned ? `; ${warned} line${warned > 1 ? 's have' : ' has'} warnings` : ''}.`;
    setMessage('settings-message', message, false);
    settings.opened = {values : parsed.values.slice(), look, message};
    applyTexts();
}

export function saveSettingsFile() {
    download(new Blob([ asciiBytes(formatSettings(settings.values)) ], {type : 'text/plain'}),
             'glowmote.txt');
    setMessage('settings-message', 'Saved glowmote.txt: put it into the player\'s Plugins folder.',
               false);
}

export function useShippedValues() {
    settings.texts = ShippedTexts.slice();
    settings.fileAccounts = null;
    applyTexts();
}
