// A WebSocket client for one local connection, enough to speak a browser's remote protocol:
// text messages both ways, the server's pings answered, its close seen. Needs nothing but node
// (whose own WebSocket is still behind a flag in the node these tests run on).
import {createHash, randomBytes} from 'node:crypto';
import {connect} from 'node:net';

const Opcode = {
    continuation : 0,
    text : 1,
    binary : 2,
    close : 8,
    ping : 9,
    pong : 10
};

export class WebSocketClient {
    // Opens ws://host:port/path; resolves once the server has agreed to the upgrade.
    static open(host, port, path) {
        return new Promise((resolve, reject) => {
            const socket = connect(port, host);
            const key = randomBytes(16).toString('base64');
            let head = Buffer.alloc(0);
            const fail = (error) => {
                socket.destroy();
                reject(error);
            };
            socket.on('error', fail);
            socket.on('connect', () => {
                socket.write(`GET ${path} HTTP/1.1\r\nHost: ${host}:${port}\r\n` +
                             'Upgrade: websocket\r\nConnection: Upgrade\r\n' +
                             `Sec-WebSocket-Key: ${key}\r\nSec-WebSocket-Version: 13\r\n\r\n`);
            });
            const onHead = (data) => {
                head = Buffer.concat([ head, data ]);
                const end = head.indexOf('\r\n\r\n');
                if (end < 0) {
                    return;
                }
                socket.off('data', onHead);
                socket.off('error', fail);
                const lines = head.subarray(0, end).toString('latin1').split('\r\n');
                const accept = createHash('sha1')
                                   .update(`${key}258EAFA5-E914-47DA-95CA-C5AB0DC85B11`)
                                   .digest('base64');
                const agreed = lines.some((line) => /^sec-websocket-accept:/i.test(line) &&
                                                    line.split(':')[1].trim() === accept);
                if (!/^HTTP\/1\.1 101/.test(lines[0]) || !agreed) {
                    fail(new Error(`the WebSocket upgrade was refused: ${lines[0]}`));
                    return;
                }
                resolve(new WebSocketClient(socket, head.subarray(end + 4)));
            };
            socket.on('data', onHead);
        });
    }

    constructor(socket, rest) {
        this.socket = socket;
        this.buffered = Buffer.alloc(0);
        this.fragments = [];
        this.onMessage = () => {};
        this.onClose = () => {};
        this.closed = new Promise((resolve) => socket.on('close', resolve));
        this.closed.then(() => this.onClose());
        socket.on('error', () => {}); // the close that follows says it
        socket.on('data', (data) => this.receive(data));
        if (rest.length > 0) {
            this.receive(rest);
        }
    }

    receive(data) {
        this.buffered = Buffer.concat([ this.buffered, data ]);
        for (;;) {
            const frame = this.nextFrame();
            if (!frame) {
                return;
            }
            if (frame.opcode === Opcode.ping) {
                this.sendFrame(Opcode.pong, frame.payload);
            } else if (frame.opcode === Opcode.close) {
                this.socket.end();
            } else if (frame.opcode !== Opcode.pong) {
                this.fragments.push(frame.payload);
                if (frame.final) {
                    const message = Buffer.concat(this.fragments).toString('utf8');
                    this.fragments = [];
                    this.onMessage(message);
                }
            }
        }
    }

    // The next whole frame taken off the buffer, or null until one has arrived.
    nextFrame() {
        const b = this.buffered;
        if (b.length < 2) {
            return null;
        }
        let length = b[1] & 0x7f;
        let at = 2;
        if (length === 126) {
            if (b.length < 4) {
                return null;
            }
            length = b.readUInt16BE(2);
            at = 4;
        } else if (length === 127) {
            if (b.length < 10) {
                return null;
            }
            length = Number(b.readBigUInt64BE(2));
            at = 10;
        }
        const masked = (b[1] & 0x80) !== 0;
        const mask = masked ? b.subarray(at, at + 4) : null;
        at += masked ? 4 : 0;
        if (b.length < at + length) {
            return null;
        }
        const payload = Buffer.from(b.subarray(at, at + length));
        if (mask) {
            for (let i = 0; i < payload.length; ++i) {
                payload[i] ^= mask[i & 3];
            }
        }
        this.buffered = b.subarray(at + length);
        return {final : (b[0] & 0x80) !== 0, opcode : b[0] & 0x0f, payload};
    }

    // A client's frames are masked, as the protocol demands.
    sendFrame(opcode, payload) {
        const mask = randomBytes(4);
        const lengthBytes = payload.length < 126 ? 0 : payload.length < 0x10000 ? 2 : 8;
        const header = Buffer.alloc(2 + lengthBytes + 4);
        header[0] = 0x80 | opcode;
        if (lengthBytes === 0) {
            header[1] = 0x80 | payload.length;
        } else if (lengthBytes === 2) {
            header[1] = 0x80 | 126;
            header.writeUInt16BE(payload.length, 2);
        } else {
            header[1] = 0x80 | 127;
            header.writeBigUInt64BE(BigInt(payload.length), 2);
        }
        mask.copy(header, 2 + lengthBytes);
        const body = Buffer.from(payload);
        for (let i = 0; i < body.length; ++i) {
            body[i] ^= mask[i & 3];
        }
        this.socket.write(Buffer.concat([ header, body ]));
    }

    send(text) { this.sendFrame(Opcode.text, Buffer.from(text, 'utf8')); }

    close() {
        if (!this.socket.destroyed) {
            this.sendFrame(Opcode.close, Buffer.alloc(0));
            this.socket.end();
        }
    }
}
