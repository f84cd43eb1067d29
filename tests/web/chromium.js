// Headless Chromium driven over the DevTools protocol on a pipe (--remote-debugging-pipe): no
// package but node's own. Used by the page's tests and by bench/web.
//
//   const browser = await launch();              // Debian's chromium, a new empty profile
//   const page = await browser.open(url);        // a tab, its load awaited
//   await browser.open(url, { setup: async (page) => page.send("Emulation...", {...}) });
//                                                // the same, set up before the navigation
//   await page.evaluate("1 + 1");                // 2
//   await page.key("Enter"); await page.type("2.1");
//   await page.phoneKey("Enter"); await page.insertText("2.1");  // as an on-screen keyboard
//   await browser.close();
"use strict";
const { spawn } = require("child_process");
const fs = require("fs");
const os = require("os");
const path = require("path");

const kFlags = [
  "--headless",
  "--disable-gpu",
  "--disable-quic",
  "--no-first-run",
  "--disable-background-networking",
  "--disable-component-update",
  "--disable-sync",
  "--remote-debugging-pipe",
];

// Keys as the browser's keyboard sends them.
const kKeys = {
  Enter: { key: "Enter", code: "Enter", windowsVirtualKeyCode: 13, text: "\r" },
  Backspace: { key: "Backspace", code: "Backspace", windowsVirtualKeyCode: 8 },
  Escape: { key: "Escape", code: "Escape", windowsVirtualKeyCode: 27 },
  ArrowUp: { key: "ArrowUp", code: "ArrowUp", windowsVirtualKeyCode: 38 },
  F1: { key: "F1", code: "F1", windowsVirtualKeyCode: 112 },
  Tab: { key: "Tab", code: "Tab", windowsVirtualKeyCode: 9 },
  ShiftTab: { key: "Tab", code: "Tab", windowsVirtualKeyCode: 9, modifiers: 8 },
};

// Keys as a phone's on-screen keyboard sends them: no physical key (no code), the key's code as
// Android and iOS give it.
const kPhoneKeys = {
  Enter: { key: "Enter", code: "", windowsVirtualKeyCode: 13, text: "\r" },
  Backspace: { key: "Backspace", code: "", windowsVirtualKeyCode: 8 },
};

class Connection {
  constructor(child) {
    this.out = child.stdio[3];
    this.nextId = 1;
    this.pending = new Map();
    this.events = [];
    let received = "";
    child.stdio[4].on("data", (chunk) => {
      received += chunk.toString("utf8");
      for (let end; (end = received.indexOf("\0")) >= 0; ) {
        const message = JSON.parse(received.slice(0, end));
        received = received.slice(end + 1);
        const call = this.pending.get(message.id);
        if (call) {
          this.pending.delete(message.id);
          if (message.error) call.reject(new Error(`${call.method}: ${message.error.message}`));
          else call.resolve(message.result);
        } else if (message.method) {
          this.events.push(message);
          for (const listener of this.listeners) listener(message);
        }
      }
    });
    this.listeners = new Set();
  }
  send(method, params = {}, sessionId = undefined) {
    const id = this.nextId++;
    this.out.write(JSON.stringify({ id, method, params, sessionId }) + "\0");
    return new Promise((resolve, reject) => this.pending.set(id, { resolve, reject, method }));
  }
  waitForEvent(method, sessionId, timeoutMs = 10000) {
    return new Promise((resolve, reject) => {
      const timer = setTimeout(() => {
        this.listeners.delete(listener);
        reject(new Error(`no ${method} within ${timeoutMs} ms`));
      }, timeoutMs);
      const listener = (message) => {
        if (message.method !== method || message.sessionId !== sessionId) return;
        clearTimeout(timer);
        this.listeners.delete(listener);
        resolve(message.params);
      };
      this.listeners.add(listener);
    });
  }
}

class Page {
  constructor(connection, sessionId) {
    this.connection = connection;
    this.sessionId = sessionId;
    this.consoleErrors = [];
    this.requests = [];  // the address of every request the page made
    this.failedRequests = [];  // and of those that failed or were answered with an error
    const addresses = new Map();
    connection.listeners.add((message) => {
      if (message.sessionId !== sessionId) return;
      if (message.method === "Network.requestWillBeSent") {
        this.requests.push(message.params.request.url);
        addresses.set(message.params.requestId, message.params.request.url);
      }
      if (message.method === "Network.loadingFailed") {
        this.failedRequests.push(`${addresses.get(message.params.requestId)} (${message.params.errorText})`);
      }
      if (message.method === "Network.responseReceived" && message.params.response.status >= 400) {
        this.failedRequests.push(`${message.params.response.url} (${message.params.response.status})`);
      }
      if (message.method === "Runtime.exceptionThrown") {
        this.consoleErrors.push(message.params.exceptionDetails.exception?.description || "exception");
      }
    });
  }
  send(method, params) {
    return this.connection.send(method, params, this.sessionId);
  }
  async evaluate(expression) {
    const result = await this.send("Runtime.evaluate", { expression, awaitPromise: true, returnByValue: true });
    if (result.exceptionDetails) throw new Error(`${expression}: ${result.exceptionDetails.exception?.description}`);
    return result.result.value;
  }
  async key(name) {
    const key = kKeys[name];
    if (!key) throw new Error(`no key ${name}`);
    await this.send("Input.dispatchKeyEvent", { type: key.text ? "keyDown" : "rawKeyDown", ...key });
    await this.send("Input.dispatchKeyEvent", { type: "keyUp", ...key });
  }
  // Characters of the main keyboard: letters, digits and the few signs of numbers.
  async type(text) {
    const signs = { ".": 190, ",": 188, "-": 189, "+": 187, " ": 32 };
    for (const c of text) {
      const code = /[A-Za-z0-9]/.test(c) ? c.toUpperCase().charCodeAt(0) : signs[c];
      if (code === undefined) throw new Error(`no key for ${JSON.stringify(c)}`);
      const key = { key: c, text: c, unmodifiedText: c, windowsVirtualKeyCode: code };
      await this.send("Input.dispatchKeyEvent", { type: "keyDown", ...key });
      await this.send("Input.dispatchKeyEvent", { type: "keyUp", ...key });
    }
  }
  async phoneKey(name) {
    const key = kPhoneKeys[name];
    if (!key) throw new Error(`no phone key ${name}`);
    await this.send("Input.dispatchKeyEvent", { type: key.text ? "keyDown" : "rawKeyDown", ...key });
    await this.send("Input.dispatchKeyEvent", { type: "keyUp", ...key });
  }
  // Text as an on-screen keyboard or an input method commits it: an input event, no key.
  async insertText(text) {
    await this.send("Input.insertText", { text });
  }
  async centre(selector) {
    return this.evaluate(`(() => { const r = document.querySelector(${JSON.stringify(selector)}).getBoundingClientRect();
      return { x: r.left + r.width / 2, y: r.top + r.height / 2 }; })()`);
  }
  // A tap of a finger at the centre of the element that selector finds.
  async tap(selector) {
    const { x, y } = await this.centre(selector);
    await this.send("Input.synthesizeTapGesture", { x, y, gestureSourceType: "touch" });
  }
  // A click of the mouse's main button there.
  async click(selector) {
    const { x, y } = await this.centre(selector);
    for (const type of ["mousePressed", "mouseReleased"]) {
      await this.send("Input.dispatchMouseEvent", { type, x, y, button: "left", clickCount: 1 });
    }
  }
  async ctrl(letter) {
    const key = { key: letter, code: `Key${letter.toUpperCase()}`, windowsVirtualKeyCode: letter.toUpperCase().charCodeAt(0), modifiers: 2 };
    await this.send("Input.dispatchKeyEvent", { type: "rawKeyDown", ...key });
    await this.send("Input.dispatchKeyEvent", { type: "keyUp", ...key });
  }
  async screenshot(file) {
    const { data } = await this.send("Page.captureScreenshot", { format: "png" });
    fs.writeFileSync(file, Buffer.from(data, "base64"));
  }
}

async function launch({ executable = process.env.CHROMIUM || "/usr/bin/chromium", width = 900, height = 720 } = {}) {
  const profile = fs.mkdtempSync(path.join(os.tmpdir(), "shellwall-chromium-"));
  const flags = [...kFlags, `--user-data-dir=${profile}`, `--window-size=${width},${height}`];
  if (typeof process.getuid === "function" && process.getuid() === 0) flags.push("--no-sandbox");
  const child = spawn(executable, [...flags, "about:blank"], { stdio: ["ignore", "ignore", "pipe", "pipe", "pipe"] });
  let log = "";
  child.stderr.on("data", (chunk) => (log += chunk));
  const exited = new Promise((resolve) => child.on("exit", resolve));
  const connection = new Connection(child);
  const browser = {
    log: () => log,
    async open(url, { setup } = {}) {
      const { targetId } = await connection.send("Target.createTarget", { url: "about:blank" });
      const { sessionId } = await connection.send("Target.attachToTarget", { targetId, flatten: true });
      const page = new Page(connection, sessionId);
      await page.send("Page.enable");
      await page.send("Runtime.enable");
      await page.send("Network.enable");
      if (setup) await setup(page);
      const loaded = connection.waitForEvent("Page.loadEventFired", sessionId);
      await page.send("Page.navigate", { url });
      await loaded;
      return page;
    },
    async close() {
      connection.send("Browser.close").catch(() => {});
      const timer = setTimeout(() => child.kill("SIGKILL"), 3000);
      await exited;
      clearTimeout(timer);
      fs.rmSync(profile, { recursive: true, force: true });
    },
  };
  await connection.send("Browser.getVersion");
  return browser;
}

module.exports = { launch };
