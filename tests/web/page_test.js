// The page in headless Chromium, each screen compared with what the Linux program of the same
// sources shows under a pseudo-terminal (tmux, 80 by 25) for the same keys.
//
//   node page_test.js --page build-wasm/web --linux .../shellwall_linux SCENARIO
//   node page_test.js --list
//
// A scenario is a list of steps, each done on both sides: keys typed, a paste, a wait for a text
// on the screen; after each "compare" step the two screens must be the same lines. The page is
// served by `python3 -m http.server` from the page's folder, or opened from file://.
"use strict";
const { spawn, execFileSync } = require("child_process");
const fs = require("fs");
const os = require("os");
const path = require("path");
const { launch } = require("./chromium.js");

const kReport = "h2 = 0.008277";
const kTypedReport = "h2 = 0.015801";  // e = 2.1, d = 500, D = 0.3, L = 1

// Steps: ["keys", text] typed key by key ("\b" Backspace, "\r" Enter, "\x1b" Esc, "↑" cursor
// up); ["paste", text]; ["wait", text] until the screen holds text; ["compare"] the screens;
// ["status", text] the page's end of the run (and the Linux program's exit status);
// ["again"] the page's "Run again" by Enter on its focused button, the Linux program started anew;
// ["box"] a click on the page's check box (87=N), the Linux program started anew with it.
//
// As a phone's on-screen keyboard types (the Linux program gets the same keys): ["tap"] a finger
// on the terminal, which must take the focus; ["insert", text] each character committed with no
// key; ["commit", text] all of it at once; ["phone", "Enter" or "Backspace"] the key without a
// physical key's code; ["line break"] and ["delete backward"] the input events alone.
//
// The page alone: ["paste megabyte"] a paste of the four values and a megabyte of spaces, then
// Enter and a key; ["leave", "Tab" or "ShiftTab"] the key moves the focus out of the terminal,
// and no byte reaches the program; ["click"] on the terminal, which takes the focus again;
// ["fits"] no sideways scrolling, the terminal's font at 11 px or more (80 by 25 at 800 px and
// wider); ["width", px] the window made that wide; ["explained"] the values, the endings, the
// version (the Linux program's) and links that resolve in the page's folder; ["accessible", text]
// text in the accessibility tree; ["announced", text] in the terminal's live region; ["scheme",
// "light" or "dark"] the page's colours, the terminal black; ["no script"] the message shown and
// nothing of the terminal.
//
// A scenario may set the window (viewport: a phone's when mobile, with touch), the colour scheme,
// scripts off (noScript), and go without the Linux program (reference: false). Every scenario
// checks that nothing the page asked for failed and that the page threw nothing.
const scenarios = {
  standard: { steps: [["wait", "Use Standart!(1 - Y):"], ["compare"], ["keys", "1"], ["wait", kReport], ["compare"], ["keys", "x"], ["status", "exit status 0"]] },
  typed: {
    steps: [
      ["keys", "y"], ["wait", "E * 10^5 (mPa):"], ["compare"],
      ["keys", "2.2\b1\r"], ["wait", "lim tek"], ["keys", "5009\b\r"], ["wait", "D (m):"],
      ["keys", "0.33\b\r"], ["wait", "L (m):"], ["keys", "7\b1\r"], ["wait", kTypedReport], ["compare"],
      ["keys", "\r"], ["status", "exit status 0"],
    ],
  },
  pasted: { steps: [["keys", "y"], ["wait", "E * 10^5 (mPa):"], ["paste", "2.1\n500\n0.3\n1\n"], ["wait", kTypedReport], ["compare"]] },
  cursor_key: {
    steps: [["keys", "↑"], ["wait", "E * 10^5 (mPa):"], ["keys", "2.1 500 0.3 1\r"], ["wait", kTypedReport], ["compare"]],
  },
  fault_unit: {
    steps: [["keys", "y"], ["wait", "E * 10^5"], ["keys", "0 1176 0.15 0.59\r"], ["wait", "Abnormal program termination"], ["compare"], ["status", "exit status 3"]],
  },
  fault_software: {
    query: "?87=N",
    env87: "N",
    steps: [["keys", "y"], ["wait", "E * 10^5"], ["keys", "0 1176 0.15 0.59\r"], ["wait", "Abnormal program termination"], ["compare"], ["status", "exit status 3"]],
  },
  check_box: {
    steps: [
      ["box"], ["wait", "Use Standart!(1 - Y):"], ["keys", "y"], ["wait", "E * 10^5"], ["keys", "2.06 30 0.15 0.59\r"],
      ["wait", "Abnormal program termination"], ["compare"], ["status", "exit status 3"],
    ],
  },
  run_again: {
    steps: [
      ["keys", "1"], ["wait", kReport], ["keys", "x"], ["status", "exit status 0"],
      ["again"], ["wait", "Use Standart!(1 - Y):"], ["compare"], ["keys", "1"], ["wait", kReport], ["compare"],
    ],
  },
  // Ctrl-C is the key 3 at the first prompt, and ends the run in a typed value; Esc alone is 27.
  interrupt: {
    steps: [["ctrl", "c"], ["wait", "E * 10^5 (mPa):"], ["keys", "2.1"], ["ctrl", "c"], ["wait", "^C"], ["compare"], ["status", "exit status 130"]],
  },
  escape: { steps: [["keys", "\x1b"], ["wait", "E * 10^5 (mPa):"], ["keys", "2.1 500 0.3 1\r"], ["wait", kTypedReport], ["compare"]] },
  file: { file: true, steps: [["keys", "1"], ["wait", kReport], ["compare"], ["keys", "x"], ["status", "exit status 0"]] },

  // A paste far longer than a line: the line takes what fits, the run goes on.
  paste_megabyte: {
    reference: false,
    steps: [["keys", "y"], ["wait", "E * 10^5 (mPa):"], ["paste megabyte"], ["wait", kTypedReport], ["status", "exit status 0"]],
  },
  keyboard_only: {
    steps: [
      ["wait", "Use Standart!(1 - Y):"], ["leave", "ShiftTab"], ["click"], ["leave", "Tab"], ["click"],
      ["keys", "1"], ["wait", kReport], ["compare"], ["keys", "x"], ["status", "exit status 0"],
    ],
  },
  width_320: {
    viewport: { width: 320, height: 640, mobile: true },
    steps: [["wait", "Use Standart!(1 - Y):"], ["fits"], ["keys", "1"], ["wait", kReport], ["compare"]],
  },
  width_375: {
    viewport: { width: 375, height: 667, mobile: true },
    steps: [["wait", "Use Standart!(1 - Y):"], ["fits"], ["keys", "1"], ["wait", kReport], ["compare"]],
  },
  width_800: {
    viewport: { width: 800, height: 600 },
    steps: [["wait", "Use Standart!(1 - Y):"], ["fits"], ["keys", "1"], ["wait", kReport], ["compare"], ["width", 320], ["fits"], ["width", 1280], ["fits"]],
  },
  phone_standard: {
    viewport: { width: 375, height: 667, mobile: true },
    steps: [["tap"], ["insert", "1"], ["wait", kReport], ["compare"], ["insert", "x"], ["status", "exit status 0"]],
  },
  phone_typed: {
    viewport: { width: 375, height: 667, mobile: true },
    steps: [
      ["tap"], ["insert", "y"], ["wait", "E * 10^5 (mPa):"],
      ["insert", "2.2"], ["phone", "Backspace"], ["insert", "1"], ["phone", "Enter"], ["wait", "lim tek"],
      ["insert", "5009"], ["phone", "Backspace"], ["line break"], ["wait", "D (m):"],
      ["commit", "0.33"], ["delete backward"], ["phone", "Enter"], ["wait", "L (m):"],
      ["insert", "-1e"], ["phone", "Backspace"], ["phone", "Backspace"], ["phone", "Backspace"], ["insert", "1"], ["phone", "Enter"],
      ["wait", kTypedReport], ["compare"], ["insert", "x"], ["status", "exit status 0"],
    ],
  },
  explained: { steps: [["explained"], ["scheme", "light"], ["wait", "Use Standart!(1 - Y):"], ["compare"]] },
  dark: { scheme: "dark", steps: [["wait", "Use Standart!(1 - Y):"], ["scheme", "dark"], ["keys", "1"], ["wait", kReport], ["compare"]] },
  no_script: { noScript: true, reference: false, steps: [["no script"]] },
  // The screen-reader mode: the rows in the accessibility tree, text typed without a key announced.
  screen_reader: {
    steps: [
      ["keys", "y"], ["wait", "E * 10^5 (mPa):"], ["accessible", "Use Standart!(1 - Y):"], ["insert", "2.1"], ["announced", "2.1"],
      ["keys", " 500 0.3 1\r"], ["wait", kTypedReport], ["accessible", kTypedReport], ["compare"],
    ],
  },
};

const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

async function until(what, test, timeoutMs = 8000) {
  const deadline = Date.now() + timeoutMs;
  for (;;) {
    const value = await test();
    if (value) return value;
    if (Date.now() > deadline) throw new Error(`timed out waiting for ${what}`);
    await sleep(20);
  }
}

// The Linux program in a tmux server of its own, 80 by 25, the pane kept when the program ends.
class Reference {
  constructor(program) {
    this.program = program;
    this.socket = `shellwall-page-test-${process.pid}`;
  }
  tmux(...args) {
    return execFileSync("tmux", ["-L", this.socket, "-f", "/dev/null", ...args], { encoding: "utf8" });
  }
  // The program's exit status goes to a file, as a shell gives it (tmux's own record of it is not always there).
  start(env87) {
    if (this.started) this.stop();
    this.started = true;
    this.statusFile = path.join(os.tmpdir(), `${this.socket}.status`);
    fs.rmSync(this.statusFile, { force: true });
    const variable = env87 === undefined ? "-u 87" : `87=${env87}`;
    // The shell outlives a signal key's signal to the process group (a trap, not an ignored
    // signal, which the program would inherit).
    const command = `trap : INT QUIT; env ${variable} ${this.program}; echo $? > ${this.statusFile}`;
    this.tmux("start-server", ";", "set-option", "-g", "remain-on-exit", "on", ";", "set-option", "-g", "status", "off", ";",
              "new-session", "-d", "-x", "80", "-y", "25", "-s", "run", command);
  }
  stop() {
    if (!this.started) return;
    try {
      this.tmux("kill-server");
    } catch (e) {}
  }
  keys(text) {
    const names = { "\b": "BSpace", "\r": "Enter", "\x1b": "Escape", "↑": "Up" };
    for (const c of text) this.tmux("send-keys", "-t", "run", ...(names[c] ? [names[c]] : ["-l", c]));
  }
  paste(text) {
    this.tmux("set-buffer", "--", text, ";", "paste-buffer", "-t", "run");
  }
  screen() {
    const lines = this.tmux("capture-pane", "-p", "-S", "-", "-t", "run").split("\n").map((line) => line.trimEnd());
    const shown = lines.filter((line) => !line.startsWith("Pane is dead"));
    while (shown.length > 0 && shown[shown.length - 1] === "") shown.pop();
    return shown;
  }
  exitStatus() {
    try {
      const text = fs.readFileSync(this.statusFile, "utf8");
      return text.endsWith("\n") ? Number(text) : null;
    } catch (e) {
      return null;
    }
  }
}

function serve(folder) {
  return new Promise((resolve, reject) => {
    const server = spawn("python3", ["-u", "-m", "http.server", "0", "--bind", "127.0.0.1", "--directory", folder],
                         { stdio: ["ignore", "pipe", "ignore"] });
    server.stdout.on("data", (chunk) => {
      const port = /port (\d+)/.exec(chunk.toString());
      if (port) resolve({ url: `http://127.0.0.1:${port[1]}/`, stop: () => server.kill() });
    });
    server.on("exit", () => reject(new Error("python3 -m http.server ended")));
  });
}

// Checks of the page itself, each throwing when it fails and printing what it found.
const checks = {
  // No sideways scrolling at this width, every text 11 px or more, 80 by 25 where there is room.
  async fits(page, name) {
    await sleep(200);  // the terminal fitted to a new width
    const found = await page.evaluate(`(() => {
      const root = document.documentElement;
      const sizes = [...document.querySelectorAll("main *")]
        .filter((e) => e.offsetParent !== null && [...e.childNodes].some((n) => n.nodeType === 3 && n.textContent.trim()))
        .map((e) => parseFloat(getComputedStyle(e).fontSize));
      const screen = document.querySelector(".xterm-screen").getBoundingClientRect();
      return { width: root.clientWidth, scrollWidth: root.scrollWidth, smallestText: Math.min(...sizes),
               font: shellwallPage.terminal.options.fontSize, columns: shellwallPage.terminal.cols,
               rows: shellwallPage.terminal.rows, screenRight: screen.right };
    })()`);
    console.log(`${name}: at ${found.width} px the terminal is ${found.columns} by ${found.rows} at ${found.font} px, ` +
                `the smallest text ${found.smallestText} px, the page ${found.scrollWidth} px wide`);
    if (found.scrollWidth > found.width || found.screenRight > found.width) throw new Error(`the page scrolls sideways: ${JSON.stringify(found)}`);
    if (found.font < 11 || found.smallestText < 11) throw new Error(`text under 11 px: ${JSON.stringify(found)}`);
    if (found.rows !== 25 || found.columns < 40) throw new Error(`a terminal of ${found.columns} by ${found.rows}`);
    if (found.width >= 800 && found.columns !== 80) throw new Error(`${found.columns} columns at ${found.width} px`);
  },
  async explained(page, name, { folder, linux }) {
    const text = await page.evaluate("document.body.innerText");
    const version = execFileSync(linux, ["--version"], { encoding: "utf8" }).trim();  // "shellwall x.y.z"
    const wanted = [
      "E * 10^5 (mPa):", "lim tek (mPa):", "D (m):", "L (m):", "2.06", "1176", "0.15", "0.59", "MPa", "H = 0, 200, 1000 and 6000 m",
      "h1", "strength", "h2", "stability", "metres", "waits for one key", "exit status 0", "exit status 3", "exit status 130",
      "ended normally", "arithmetic fault", "interrupted", "No floating-point unit", "87=N", version,
    ];
    const missing = wanted.filter((w) => !text.includes(w));
    if (missing.length > 0) throw new Error(`the page does not say ${missing.map((m) => JSON.stringify(m)).join(", ")}`);
    // The values in the order the program asks for them, each with its standard value.
    const rows = await page.evaluate(`[...document.querySelectorAll("#values tbody tr")].map((r) => r.innerText)`);
    const order = [["E * 10^5", "2.06"], ["lim tek", "1176"], ["D (m)", "0.15"], ["L (m)", "0.59"]];
    if (rows.length !== 4 || !order.every(([prompt, value], i) => rows[i].includes(prompt) && rows[i].includes(value))) {
      throw new Error(`the table of values reads ${JSON.stringify(rows)}`);
    }
    const links = await page.evaluate(`[...document.querySelectorAll("a[href]")].map((a) => a.getAttribute("href"))`);
    for (const wantedLink of ["shellwall.1.html", "LICENSE.txt", "THIRD-PARTY.txt"]) {
      if (!links.includes(wantedLink)) throw new Error(`no link to ${wantedLink}`);
    }
    const missingFiles = links.filter((href) => !/^[a-z]+:/.test(href) && !fs.existsSync(path.join(folder, href.split("#")[0])));
    if (missingFiles.length > 0) throw new Error(`links to ${missingFiles.join(", ")}, not in ${folder}`);
    const manual = fs.readFileSync(path.join(folder, "shellwall.1.html"), "utf8");
    if (!manual.includes("lim tek (mPa):") || /CreationDate/.test(manual)) throw new Error("shellwall.1.html is not the manual page as it should be");
    console.log(`${name}: the values, the endings and "${version}" are on the page; its links ${links.join(", ")} resolve`);
  },
  async scheme(page, name, scheme) {
    const colours = await page.evaluate(`(() => {
      const rgb = (e, property) => getComputedStyle(e)[property].match(/\\d+/g).slice(0, 3).map(Number);
      return { page: rgb(document.body, "backgroundColor"), text: rgb(document.body, "color"),
               terminal: rgb(document.getElementById("terminal"), "backgroundColor"),
               screen: rgb(document.querySelector(".xterm-viewport"), "backgroundColor") };
    })()`);
    const light = (rgb) => (0.2126 * rgb[0] + 0.7152 * rgb[1] + 0.0722 * rgb[2]) / 255;
    const dark = scheme === "dark";
    if (dark ? light(colours.page) > 0.25 || light(colours.text) < 0.6 : light(colours.page) < 0.75 || light(colours.text) > 0.4) {
      throw new Error(`the ${scheme} scheme has a page of rgb(${colours.page}) with text of rgb(${colours.text})`);
    }
    if (light(colours.terminal) > 0.05 || light(colours.screen) > 0.05) throw new Error(`the terminal is rgb(${colours.terminal}) in the ${scheme} scheme`);
    console.log(`${name}: the ${scheme} scheme: page rgb(${colours.page}), text rgb(${colours.text}), the terminal rgb(${colours.terminal})`);
  },
  async "no script"(page, name) {
    const names = await accessibleNames(page);
    const message = "The program runs in this page with JavaScript";
    if (!names.some((n) => n.includes(message))) throw new Error(`no message without scripts; the page reads ${JSON.stringify(names)}`);
    if (names.some((n) => /^(loading…|running)$|\(87=N\)$/.test(n))) throw new Error(`without scripts the page still shows ${JSON.stringify(names)}`);
    console.log(`${name}: without scripts the page says "${names.find((n) => n.includes(message))}"`);
  },
};

// The names of the nodes of the page's accessibility tree that are not ignored.
async function accessibleNames(page) {
  const { nodes } = await page.send("Accessibility.getFullAXTree");
  return nodes.filter((n) => !n.ignored && n.name && n.name.value).map((n) => String(n.name.value));
}

// A paste as the browser delivers one, as a paste event on the terminal's text area.
function pasteEvent(text) {
  return `(() => {
    const data = new DataTransfer();
    data.setData("text/plain", ${JSON.stringify(text)});
    document.querySelector(".xterm-helper-textarea").dispatchEvent(new ClipboardEvent("paste", { clipboardData: data, bubbles: true, cancelable: true }));
  })()`;
}

// An input event with no key, as an on-screen keyboard sends it.
const inputEvent = (inputType) =>
  `document.querySelector(".xterm-helper-textarea").dispatchEvent(new InputEvent("input", { inputType: "${inputType}", bubbles: true }))`;

async function main() {
  const args = process.argv.slice(2);
  if (args[0] === "--list") {
    console.log(Object.keys(scenarios).join(" "));
    return;
  }
  const option = (name) => args[args.indexOf(name) + 1];
  const folder = path.resolve(option("--page"));
  const linux = path.resolve(option("--linux"));
  const name = args[args.length - 1];
  const scenario = scenarios[name];
  if (!scenario) throw new Error(`no scenario ${name}: ${Object.keys(scenarios).join(", ")}`);
  const withReference = scenario.reference !== false;

  const server = scenario.file ? null : await serve(folder);
  const base = scenario.file ? `file://${folder}/index.html` : `${server.url}index.html`;
  const reference = new Reference(linux);
  const browser = await launch();
  let env87 = scenario.env87;
  const setViewport = (page, viewport) =>
    page.send("Emulation.setDeviceMetricsOverride", { deviceScaleFactor: viewport.mobile ? 2 : 1, mobile: false, height: 720, ...viewport });
  try {
    const page = await browser.open(base + (scenario.query || ""), {
      async setup(page) {
        if (scenario.viewport) await setViewport(page, scenario.viewport);
        if (scenario.viewport && scenario.viewport.mobile) await page.send("Emulation.setTouchEmulationEnabled", { enabled: true, maxTouchPoints: 5 });
        if (scenario.scheme) await page.send("Emulation.setEmulatedMedia", { features: [{ name: "prefers-color-scheme", value: scenario.scheme }] });
        if (scenario.noScript) await page.send("Emulation.setScriptExecutionDisabled", { value: true });
      },
    });
    if (withReference) reference.start(env87);
    const pageScreen = async () => (await page.evaluate("shellwallPage.screen()")).map((line) => line.trimEnd());
    if (!scenario.noScript) await until("the page's program", () => page.evaluate("shellwallPage.screen().length > 0"));
    const textarea = "document.activeElement.classList.contains('xterm-helper-textarea')";
    const referenceKeys = (text) => withReference && reference.keys(text);
    for (const [step, text] of scenario.steps) {
      if (step === "keys") {
        for (const c of text) {
          const named = { "\b": "Backspace", "\r": "Enter", "\x1b": "Escape", "↑": "ArrowUp" }[c];
          if (named) await page.key(named);
          else await page.type(c);
        }
        referenceKeys(text);
      } else if (step === "ctrl") {
        await page.ctrl(text);
        reference.tmux("send-keys", "-t", "run", `C-${text}`);
      } else if (step === "paste") {
        await page.evaluate(`shellwallPage.terminal.paste(${JSON.stringify(text)})`);
        reference.paste(text);
      } else if (step === "insert") {
        for (const c of text) await page.insertText(c);
        referenceKeys(text);
      } else if (step === "commit") {
        await page.insertText(text);
        referenceKeys(text);
      } else if (step === "phone") {
        await page.phoneKey(text);
        referenceKeys({ Enter: "\r", Backspace: "\b" }[text]);
      } else if (step === "line break") {
        await page.evaluate(inputEvent("insertLineBreak"));
        referenceKeys("\r");
      } else if (step === "delete backward") {
        await page.evaluate(inputEvent("deleteContentBackward"));
        referenceKeys("\b");
      } else if (step === "tap") {
        await page.evaluate("document.activeElement.blur()");
        await page.tap("#terminal");
        await until("the terminal's focus after a tap", () => page.evaluate(textarea), 2000);
      } else if (step === "click") {
        await page.click("#terminal");
        await until("the terminal's focus after a click", () => page.evaluate(textarea), 2000);
      } else if (step === "leave") {
        const before = await page.evaluate("shellwallPage.typedBytes()");
        await page.key(text);
        await sleep(100);
        const where = await page.evaluate("(() => { const e = document.activeElement; return { inside: e.closest('#terminal') !== null, what: e.id || e.tagName }; })()");
        const after = await page.evaluate("shellwallPage.typedBytes()");
        if (where.inside) throw new Error(`${text} left the focus in the terminal`);
        if (after !== before) throw new Error(`${text} typed ${after - before} bytes`);
        console.log(`${name}: ${text} moved the focus to ${where.what}, no byte typed`);
      } else if (step === "paste megabyte") {
        const spaces = 1 << 20;
        await page.evaluate(pasteEvent(`2.1 500 0.3 1${" ".repeat(spaces)}\n`));
        await page.evaluate(pasteEvent("x"));
        if (page.consoleErrors.length > 0) throw new Error(`the paste threw: ${page.consoleErrors.join("; ")}`);
        const typed = await page.evaluate("shellwallPage.typedBytes()");
        console.log(`${name}: ${typed} bytes typed`);
        if (typed < spaces) throw new Error(`the paste reached the program as ${typed} bytes`);
      } else if (step === "wait") {
        await until(`"${text}" on the page`, async () => (await pageScreen()).some((line) => line.includes(text)), 30000).catch(async (e) => {
          throw new Error(`${e.message}; the page shows\n${(await pageScreen()).join("\n")}`);
        });
        if (withReference) await until(`"${text}" under tmux`, () => reference.screen().some((line) => line.includes(text)));
      } else if (step === "compare") {
        await sleep(150);  // anything still on its way
        const shown = await pageScreen();
        const expected = reference.screen();
        if (JSON.stringify(shown) !== JSON.stringify(expected)) {
          throw new Error(`the page shows\n${shown.join("\n")}\n--- where the Linux program shows\n${expected.join("\n")}`);
        }
        console.log(`${name}: the same ${shown.length} lines as the Linux program:\n  | ${shown.join("\n  | ")}`);
      } else if (step === "status") {
        await until(`"${text}" on the page`, async () => (await page.evaluate("shellwallPage.status()")) === text);
        if (withReference) {
          const status = await until("the Linux program's end", () => {
            const s = reference.exitStatus();
            return s === null ? null : { s };
          });
          if (`exit status ${status.s}` !== text) throw new Error(`the Linux program ended with status ${status.s}, not as "${text}"`);
        }
        const focused = await page.evaluate("document.activeElement.id");
        if (focused !== "again") throw new Error(`after the end the focus is on "${focused}", not on Run again`);
        const words = await page.evaluate("document.getElementById('status').textContent");
        if (words === text) throw new Error(`"${text}" has no words beside it`);
        console.log(`${name}: "${words}"${withReference ? ", the Linux program's status" : ""}`);
      } else if (step === "again") {
        const runs = await page.evaluate("shellwallPage.runs()");
        await page.key("Enter");
        await until("a new run", async () => (await page.evaluate("shellwallPage.runs()")) === runs + 1);
        reference.start(env87);
      } else if (step === "box") {
        await page.evaluate("document.getElementById('software').click()");
        const search = await page.evaluate("location.search");
        if (search !== "?87=N") throw new Error(`the check box leaves the address with "${search}"`);
        env87 = "N";
        reference.start(env87);
      } else if (step === "width") {
        await setViewport(page, { width: text, mobile: text < 500 });
      } else if (step === "accessible") {
        await until(`"${text}" in the accessibility tree`, async () => (await accessibleNames(page)).some((n) => n.includes(text)), 3000);
        console.log(`${name}: "${text}" is in the accessibility tree`);
      } else if (step === "announced") {
        await until(`"${text}" announced`, () => page.evaluate(`document.querySelector(".live-region").textContent.includes(${JSON.stringify(text)})`), 3000);
        console.log(`${name}: "${text}" announced in the live region`);
      } else if (checks[step]) {
        await checks[step](page, name, text === undefined ? { folder, linux } : text);
      } else {
        throw new Error(`no step ${step}`);
      }
      const moving = ["box", "again", "status", "leave", "width"].includes(step);
      if (!scenario.noScript && !moving && (await page.evaluate("shellwallPage.status()")) === "running") {
        const focused = await page.evaluate("document.activeElement.className");
        if (!String(focused).includes("xterm-helper-textarea")) throw new Error(`the focus is on "${focused}", not the terminal`);
      }
    }
    if (page.consoleErrors.length > 0) throw new Error(`the page threw: ${page.consoleErrors.join("; ")}`);
    if (page.failedRequests.length > 0) throw new Error(`requests failed: ${page.failedRequests.join(", ")}`);
    // Everything the page loaded came from its own folder.
    const folderUrl = base.slice(0, base.lastIndexOf("/") + 1);
    if (!scenario.noScript && !page.requests.some((url) => url.endsWith("/xterm.js"))) throw new Error("no request of xterm.js was seen");
    const foreign = page.requests.filter((url) => !url.startsWith(folderUrl) && !url.startsWith("data:"));
    if (foreign.length > 0) throw new Error(`the page loaded ${foreign.join(", ")} from elsewhere`);
  } finally {
    reference.stop();
    if (reference.statusFile) fs.rmSync(reference.statusFile, { force: true });
    await browser.close();
    if (server) server.stop();
  }
}

main().then(
  () => process.exit(0),
  (e) => {
    console.error(`page_test: ${e.stack || e}`);
    process.exit(1);
  },
);
