// Headless Chromium driven over its DevTools pipe (--remote-debugging-pipe): the protocol's
// messages, NUL-terminated JSON, on file descriptors 3 (to the browser) and 4 (from it). Needs
// nothing but node. Firefox.mjs gives Firefox the same interface, less `send`.
import {spawn} from 'node:child_process';
import {mkdtempSync, rmSync} from 'node:fs';
import {tmpdir} from 'node:os';
import {join} from 'node:path';

// The DevTools protocol's code and Windows key code of the named keys.
const ChromiumKeys = {
    Tab : [ 'Tab', 9 ],
    Enter : [ 'Enter', 13 ],
    Escape : [ 'Escape', 27 ],
    ArrowLeft : [ 'ArrowLeft', 37 ],
    ArrowUp : [ 'ArrowUp', 38 ],
    ArrowRight : [ 'ArrowRight', 39 ],
    ArrowDown : [ 'ArrowDown', 40 ],
};

export class Browser {
    static async launch(executable, extraArguments = []) {
        const profile = mkdtempSync(join(tmpdir(), 'glowmote-studio-chromium-'));
        const args = [
            '--headless', '--disable-gpu', '--disable-quic', '--no-first-run',
            '--disable-background-networking', '--disable-component-update', '--disable-sync',
            '--autoplay-policy=no-user-gesture-required', `--user-data-dir=${profile}`,
            '--remote-debugging-pipe', ...extraArguments
        ];
        // Chromium refuses to run as root inside its sandbox.
        if (process.getuid?.() === 0) {
            args.push('--no-sandbox');
        }
        args.push('about:blank');
        const child =
            spawn(executable, args, {stdio : [ 'ignore', 'ignore', 'pipe', 'pipe', 'pipe' ]});
        const browser = new Browser(child, profile);
        await browser.attachToPage();
        return browser;
    }

    constructor(child, profile) {
        this.name = 'chromium';
        this.child = child;
        this.profile = profile;
        this.nextId = 1;
        this.pending = new Map();
        this.listeners = [];
        this.log = '';
        this.exited = new Promise((resolve) => child.on('exit', resolve));
        child.stderr.on('data', (data) => { this.log = (this.log + data).slice(-20000); });
        let buffered = '';
        child.stdio[4].on('data', (data) => {
            buffered += data.toString('utf8');
            let end;
            while ((end = buffered.indexOf('\0')) >= 0) {
                this.receive(JSON.parse(buffered.slice(0, end)));
                buffered = buffered.slice(end + 1);
            }
        });
        child.on('exit', () => {
            for (const {reject} of this.pending.values()) {
                reject(new Error(`Chromium exited:\n${this.log}`));
            }
            this.pending.clear();
        });
    }

    receive(message) {
        if (message.id !== undefined) {
            const waiting = this.pending.get(message.id);
            this.pending.delete(message.id);
            if (!waiting) {
                return;
            }
            if (message.error) {
                waiting.reject(new Error(`${waiting.method}: ${message.error.message}`));
            } else {
                waiting.resolve(message.result);
            }
            return;
        }
        for (const listener of this.listeners.slice()) {
            if (listener.method === message.method) {
                listener.handler(message.params, message.sessionId);
            }
        }
    }

    // A protocol call, on the page's session unless told otherwise.
    send(method, params = {}, sessionId = this.session) {
        const id = this.nextId++;
        const message = {id, method, params};
        if (sessionId) {
            message.sessionId = sessionId;
        }
        return new Promise((resolve, reject) => {
            this.pending.set(id, {resolve, reject, method});
            this.child.stdio[3].write(`${JSON.stringify(message)}\0`);
        });
    }

    on(method, handler) { this.listeners.push({method, handler}); }

    async attachToPage() {
        const {targetInfos} = await this.send('Target.getTargets', {}, null);
        const target = targetInfos.find((info) => info.type === 'page');
        const {sessionId} = await this.send('Target.attachToTarget',
                                            {targetId : target.targetId, flatten : true}, null);
        this.session = sessionId;
        await this.send('Page.enable');
        await this.send('Runtime.enable');
    }

    // The value of an expression in the page; promises are awaited.
    async evaluate(expression) {
        const {result, exceptionDetails} = await this.send(
            'Runtime.evaluate', {expression, awaitPromise : true, returnByValue : true});
        if (exceptionDetails) {
            throw new Error(
                `in the page: ${exceptionDetails.exception?.description ?? exceptionDetails.text}`);
        }
        return result.value;
    }

    // Waits until the expression is true in the page.
    async waitFor(expression, what, timeoutMs = 30000) {
        const until = Date.now() + timeoutMs;
        for (;;) {
            if (await this.evaluate(`Boolean(${expression})`)) {
                return;
            }
            if (Date.now() > until) {
                throw new Error(`timed out waiting for ${what}`);
            }
            await new Promise((resolve) => setTimeout(resolve, 50));
        }
    }

    // Measures the expression until `holds` accepts its value twice in a row, and gives that
    // value: for what the page or the browser answers later (full screen, a resize, the layout
    // that follows), where one look right after the event may see the page half way. `holds`
    // throws (an assertion) to refuse a value; on timeout the error gives the last refusal and
    // the last value measured.
    async measureUntil(expression, holds, what, timeoutMs = 30000) {
        const until = Date.now() + timeoutMs;
        let held = 0;
        for (;;) {
            const value = await this.evaluate(expression);
            try {
                holds(value);
                if (++held === 2) {
                    return value;
                }
            } catch (refusal) {
                held = 0;
                if (Date.now() > until) {
                    throw new Error(`timed out waiting for ${what}: ${
                                        refusal.message}\n  last measured: ${JSON.stringify(value)}`,
                                    {cause : refusal});
                }
            }
            await new Promise((resolve) => setTimeout(resolve, 50));
        }
    }

    async navigate(url) {
        const loaded = new Promise((resolve) => {
            const listener = {
                method : 'Page.loadEventFired',
                handler : () => {
                    this.listeners.splice(this.listeners.indexOf(listener), 1);
                    resolve();
                }
            };
            this.listeners.push(listener);
        });
        await this.send('Page.navigate', {url});
        await loaded;
    }

    // Gives the page's file input `inputId` the file at `path`, as a person picking it would.
    async chooseFile(inputId, path) {
        const {root} = await this.send('DOM.getDocument', {});
        const {nodeId} =
            await this.send('DOM.querySelector', {nodeId : root.nodeId, selector : `#${inputId}`});
        await this.send('DOM.setFileInputFiles', {nodeId, files : [ path ]});
    }

    // Every address the page asks for, as it asks.
    async onRequest(listener) {
        this.on('Network.requestWillBeSent', ({request}) => listener(request.url));
        await this.send('Network.enable');
    }

    // The window's size in CSS pixels and its device pixel ratio; null for the browser's own.
    async setViewport(size) {
        if (size) {
            await this.send('Emulation.setDeviceMetricsOverride', {...size, mobile : false});
        } else {
            await this.send('Emulation.clearDeviceMetricsOverride');
        }
    }

    // A left click at a point of the window, in CSS pixels.
    async click(x, y) {
        for (const type of ['mousePressed', 'mouseReleased']) {
            await this.send('Input.dispatchMouseEvent',
                            {type, x, y, button : 'left', clickCount : 1});
        }
    }

    // A key pressed and let go: a character, or a name such as 'Tab' or 'ArrowRight'.
    async pressKey(key) {
        const [code, keyCode] =
            ChromiumKeys[key] ?? [ `Key${key.toUpperCase()}`, key.toUpperCase().charCodeAt(0) ];
        for (const type of ['keyDown', 'keyUp']) {
            await this.send('Input.dispatchKeyEvent',
                            {type, key, code, windowsVirtualKeyCode : keyCode});
        }
    }

    // Text typed into what has the focus, at once, as an input method gives it.
    async typeText(text) { await this.send('Input.insertText', {text}); }

    // Files dragged from outside the browser and dropped at a point of the window.
    async dropFiles(x, y, files) {
        const data = {items : [], files, dragOperationsMask : 1};
        for (const type of ['dragEnter', 'dragOver', 'drop']) {
            await this.send('Input.dispatchDragEvent', {type, x, y, data});
        }
    }

    // Downloads go to `folder`, without a question.
    async allowDownloads(folder) {
        await this.send('Browser.setDownloadBehavior', {behavior : 'allow', downloadPath : folder},
                        null);
    }

    // Runs `source` in every page loaded from now on before the page's own scripts; gives what
    // removeScriptOnNewPages takes.
    async addScriptOnNewPages(source) {
        const {identifier} = await this.send('Page.addScriptToEvaluateOnNewDocument', {source});
        return identifier;
    }

    async removeScriptOnNewPages(identifier) {
        await this.send('Page.removeScriptToEvaluateOnNewDocument', {identifier});
    }

    // A PNG of the page as it shows, or of `clip` (document coordinates, CSS pixels).
    async screenshot(clip) {
        const {data} = await this.send(
            'Page.captureScreenshot',
            clip ? {format : 'png', clip : {...clip, scale : 1}, captureBeyondViewport : true}
                 : {format : 'png'});
        return Buffer.from(data, 'base64');
    }

    async close() {
        try {
            await Promise.race([
                this.send('Browser.close', {}, null),
                new Promise((resolve) => setTimeout(resolve, 3000))
            ]);
        } catch (error) {
            // Already gone.
        }
        const timer = setTimeout(() => this.child.kill('SIGKILL'), 5000);
        await this.exited;
        clearTimeout(timer);
        rmSync(this.profile, {recursive : true, force : true});
    }
}
