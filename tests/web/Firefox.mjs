// Headless Firefox driven over WebDriver BiDi, its remote protocol, on a WebSocket: the same small
// interface as Browser.mjs gives Chromium (evaluate, waitFor, navigate, input, downloads, window
// size), so that a test's checks run in either. Needs nothing but node.
import {spawn} from 'node:child_process';
import {mkdirSync, mkdtempSync, rmSync, writeFileSync} from 'node:fs';
import {tmpdir} from 'node:os';
import {join} from 'node:path';
import {Browser} from './Browser.mjs';
import {WebSocketClient} from './WebSocketClient.mjs';

// WebDriver's codes for the keys that are not characters.
const KeyCodes = {
    Tab : '\uE004',
    Enter : '\uE007',
    Escape : '\uE00C',
    ArrowLeft : '\uE012',
    ArrowUp : '\uE013',
    ArrowRight : '\uE014',
    ArrowDown : '\uE015',
};

// The preferences of every run: a quiet browser that asks nothing of the network, shows no
// dialog, and saves downloads without asking.
const QuietPreferences = {
    'app.normandy.enabled' : false,
    'app.update.disabledForTesting' : true,
    'browser.download.always_ask_before_handling_new_types' : false,
    'browser.download.panel.shown' : true,
    'browser.shell.checkDefaultBrowser' : false,
    'browser.startup.homepage_override.mstone' : 'ignore',
    'datareporting.policy.dataSubmissionEnabled' : false,
    'messaging-system.rsexperimentloader.enabled' : false,
    'network.captive-portal-service.enabled' : false,
    'network.connectivity-service.enabled' : false,
    'toolkit.telemetry.reportingpolicy.firstRun' : false,
};

// A remote value of the protocol as the plain value it stands for; nodes and other objects the
// page keeps stay remote references.
function plainValue(remote) {
    switch (remote.type) {
    case 'undefined':
        return undefined;
    case 'null':
        return null;
    case 'number':
        return typeof remote.value === 'number' ? remote.value : Number(remote.value);
    case 'bigint':
        return BigInt(remote.value);
    case 'string':
    case 'boolean':
    case 'date':
        return remote.value;
    case 'array':
    case 'set':
        return (remote.value ?? []).map(plainValue);
    case 'object':
    case 'map':
        return Object.fromEntries(
            (remote.value ?? [])
                .map(([
                         key, value
                     ]) => [typeof key === 'string' ? key : plainValue(key), plainValue(value)]));
    default:
        return remote;
    }
}

export class Firefox {
    // `preferences` are set in the fresh profile before the browser starts.
    static async launch(executable, {preferences = {}} = {}) {
        const profile = mkdtempSync(join(tmpdir(), 'glowmote-studio-firefox-'));
        const home = join(profile, 'home');
        const profileDir = join(profile, 'profile');
        mkdirSync(home);
        mkdirSync(profileDir);
        const lines = Object.entries({...QuietPreferences, ...preferences})
                          .map(([ name, value ]) =>
                                   `user_pref(${JSON.stringify(name)}, ${JSON.stringify(value)});`);
        writeFileSync(join(profileDir, 'user.js'), `${lines.join('\n')}\n`);
        // A home of its own: Firefox keeps caches and its root check there.
        const child =
            spawn(executable,
                  [
                      '--headless', '--remote-debugging-port=0', '--profile', profileDir,
                      '--no-remote', 'about:blank'
                  ],
                  {
                      env : {...process.env, HOME : home, MOZ_CRASHREPORTER_DISABLE : '1'},
                      stdio : [ 'ignore', 'pipe', 'pipe' ]
                  });
        const browser = new Firefox(child, profile);
        try {
            await browser.connect();
        } catch (error) {
            child.kill('SIGKILL');
            rmSync(profile, {recursive : true, force : true});
            throw error;
        }
        return browser;
    }

    // The session on the browser's WebSocket, its one tab, and the events the tests hear.
    async connect() {
        const port = await this.listeningPort();
        this.socket = await WebSocketClient.open('127.0.0.1', port, '/session');
        this.socket.onMessage = (text) => this.receive(JSON.parse(text));
        this.socket.onClose = () => this.rejectAll('the WebDriver BiDi connection closed');
        const {capabilities} = await this.send('session.new', {capabilities : {}});
        // The browser's process as Firefox names it: close() sees it end too, should Firefox
        // have started itself again in another.
        this.pid = capabilities['moz:processID'];
        const {contexts} = await this.send('browsingContext.getTree', {});
        this.context = contexts[0].context;
        const [width, height] = await this.evaluate('[innerWidth, innerHeight]');
        this.windowSize = {width, height};
        await this.send('session.subscribe', {events : [ 'network.beforeRequestSent' ]});
    }

    constructor(child, profile) {
        this.name = 'firefox';
        this.child = child;
        this.profile = profile;
        this.nextId = 1;
        this.pending = new Map();
        this.requestListeners = [];
        this.log = '';
        this.exited = new Promise((resolve) => child.on('exit', resolve));
        const keep = (data) => { this.log = (this.log + data).slice(-20000); };
        child.stdout.on('data', keep);
        child.stderr.on('data', keep);
        child.on('exit', () => this.rejectAll('Firefox exited'));
    }

    // The port Firefox chose, from the line it prints once it listens.
    listeningPort(timeoutMs = 60000) {
        return new Promise((resolve, reject) => {
            const timer = setTimeout(() => {
                done();
                reject(new Error(`Firefox did not start its remote protocol:\n${this.log}`));
            }, timeoutMs);
            const look = () => {
                const found = /WebDriver BiDi listening on ws:\/\/[^:]+:(\d+)/.exec(this.log);
                if (found) {
                    done();
                    resolve(Number(found[1]));
                }
            };
            const gone = () => {
                done();
                reject(new Error(`Firefox exited:\n${this.log}`));
            };
            const done = () => {
                clearTimeout(timer);
                this.child.stderr.off('data', look);
                this.child.stdout.off('data', look);
                this.child.off('exit', gone);
            };
            this.child.stderr.on('data', look);
            this.child.stdout.on('data', look);
            this.child.on('exit', gone);
            look();
        });
    }

    rejectAll(why) {
        for (const {reject} of this.pending.values()) {
            reject(new Error(`${why}:\n${this.log}`));
        }
        this.pending.clear();
    }

    receive(message) {
        if (message.id === undefined) {
            if (message.method === 'network.beforeRequestSent') {
                for (const listener of this.requestListeners) {
                    listener(message.params.request.url);
                }
            }
            return;
        }
        const waiting = this.pending.get(message.id);
        this.pending.delete(message.id);
        if (!waiting) {
            return;
        }
        if (message.type === 'error') {
            waiting.reject(this.withCrashes(
                new Error(`${waiting.method}: ${message.error}: ${message.message}`)));
        } else {
            waiting.resolve(message.result);
        }
    }

    // A protocol command; one that is not answered in time fails, naming itself, rather than
    // leave the test waiting on it.
    send(method, params = {}, timeoutMs = 90000) {
        const id = this.nextId++;
        return new Promise((resolve, reject) => {
            const timer = setTimeout(() => {
                this.pending.delete(id);
                reject(new Error(`${method}: no answer in ${timeoutMs / 1000} s`));
            }, timeoutMs);
            const settle = (done) => (value) => {
                clearTimeout(timer);
                done(value);
            };
            this.pending.set(id, {resolve : settle(resolve), reject : settle(reject), method});
            this.socket.send(JSON.stringify({id, method, params}));
        });
    }

    // The value of an expression in the page; promises are awaited.
    async evaluate(expression) {
        const answer = await this.send('script.evaluate', {
            expression,
            target : {context : this.context},
            awaitPromise : true,
            resultOwnership : 'none',
            userActivation : true,
        });
        if (answer.type === 'exception') {
            throw this.withCrashes(new Error(`in the page: ${answer.exceptionDetails.text}`));
        }
        return plainValue(answer.result);
    }

    // A tab whose page crashed shows a page of the browser's own, or none, and refuses to go
    // anywhere: an error then also gives what the browser said of a crash.
    withCrashes(error) {
        // (Every start notes a graphics error "for a crash report": not a crash.)
        const crashes = this.log.split('\n').filter(
            (line) => /crash/i.test(line) && !/Crash Annotation GraphicsCriticalError/.test(line));
        if (crashes.length > 0) {
            error.message += `\n  the browser said:\n  ${crashes.slice(-5).join('\n  ')}`;
        }
        return error;
    }

    async navigate(url) {
        try {
            await this.send('browsingContext.navigate',
                            {context : this.context, url, wait : 'complete'});
        } catch (error) {
            throw this.withCrashes(error);
        }
    }

    // Every address the page asks for, as it asks.
    onRequest(listener) { this.requestListeners.push(listener); }

    // The window's size in CSS pixels and its device pixel ratio; null for the browser's own.
    async setViewport(size) {
        if (size) {
            await this.send('browsingContext.setViewport', {
                context : this.context,
                viewport : {width : size.width, height : size.height},
                devicePixelRatio : size.deviceScaleFactor,
            });
            return;
        }
        // A reset from a viewport wider than the window is never answered: the window's own size,
        // as it was at the start, is set instead.
        await this.send('browsingContext.setViewport', {
            context : this.context,
            viewport : this.windowSize,
            devicePixelRatio : null,
        });
    }

    // Gives the page's file input `inputId` the file at `path`, as a person picking it would.
    async chooseFile(inputId, path) {
        const answer = await this.send('script.evaluate', {
            expression : `document.getElementById('${inputId}')`,
            target : {context : this.context},
            awaitPromise : false,
            resultOwnership : 'none',
        });
        await this.send('input.setFiles', {
            context : this.context,
            element : {sharedId : answer.result.sharedId},
            files : [ path ],
        });
    }

    performActions(actions) {
        return this.send('input.performActions', {context : this.context, actions});
    }

    // A left click at a point of the window, in CSS pixels.
    async click(x, y) {
        await this.performActions([ {
            type : 'pointer',
            id : 'mouse',
            parameters : {pointerType : 'mouse'},
            actions : [
                {type : 'pointerMove', x : Math.round(x), y : Math.round(y)},
                {type : 'pointerDown', button : 0}, {type : 'pointerUp', button : 0}
            ],
        } ]);
        await this.send('input.releaseActions', {context : this.context});
    }

    // A key pressed and let go: a character, or a name such as 'Tab' or 'ArrowRight'.
    async pressKey(key) { await this.typeKeys([ KeyCodes[key] ?? key ]); }

    // Text typed into what has the focus, at once, as an input method gives it: one input event,
    // as Chromium's Input.insertText gives, not one per key (the page answers each).
    async typeText(text) {
        const inserted = await this.evaluate(
            `document.execCommand('insertText', false, ${JSON.stringify(text)})`);
        if (!inserted) {
            throw new Error(`the text ${JSON.stringify(text)} could not be typed`);
        }
    }

    async typeKeys(keys) {
        await this.performActions([ {
            type : 'key',
            id : 'keyboard',
            actions : keys.flatMap((value) => [{type : 'keyDown', value}, {type : 'keyUp', value}]),
        } ]);
    }

    // Downloads go to `folder`, without a question.
    async allowDownloads(folder) {
        await this.send('browser.setDownloadBehavior',
                        {downloadBehavior : {type : 'allowed', destinationFolder : folder}});
    }

    // Runs `source` in every page loaded from now on before the page's own scripts; gives what
    // removeScriptOnNewPages takes.
    async addScriptOnNewPages(source) {
        const {script} = await this.send('script.addPreloadScript',
                                         {functionDeclaration : `() => {\n${source}\n}`});
        return script;
    }

    async removeScriptOnNewPages(script) {
        await this.send('script.removePreloadScript', {script});
    }

    // A PNG of the page, whole or of `clip` (document coordinates, CSS pixels).
    async screenshot(clip) {
        const {data} = await this.send('browsingContext.captureScreenshot', {
            context : this.context,
            origin : 'document',
            ...(clip ? {clip : {type : 'box', ...clip}} : {}),
        });
        return Buffer.from(data, 'base64');
    }

    // Waits for the process `pid` to end, polling, and ends it after 10 s.
    async processEnded(pid) {
        const alive = () => {
            try {
                process.kill(pid, 0);
                return true;
            } catch (error) {
                return false;
            }
        };
        const until = Date.now() + 10000;
        while (alive() && Date.now() < until) {
            await new Promise((resolve) => setTimeout(resolve, 100));
        }
        if (alive()) {
            process.kill(pid, 'SIGKILL');
        }
    }

    async close() {
        try {
            await Promise.race([
                this.send('browser.close', {}), new Promise((resolve) => setTimeout(resolve, 5000))
            ]);
        } catch (error) {
            // Already gone.
        }
        this.socket?.close();
        const timer = setTimeout(() => this.child.kill('SIGKILL'), 10000);
        await this.exited;
        clearTimeout(timer);
        if (this.pid) {
            await this.processEnded(this.pid);
        }
        rmSync(this.profile, {recursive : true, force : true});
    }
}

// What needs nothing but evaluate is the same in both browsers.
Firefox.prototype.waitFor = Browser.prototype.waitFor;
Firefox.prototype.measureUntil = Browser.prototype.measureUntil;
