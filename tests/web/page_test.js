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

  const server = scenario.file ? null : await serve(folder);
  const base = scenario.file ? `file://${folder}/index.html` : `${server.url}index.html`;
  const reference = new Reference(linux);
  const browser = await launch();
  let env87 = scenario.env87;
  try {
    const page = await browser.open(base + (scenario.query || ""));
    reference.start(env87);
    const pageScreen = async () => (await page.evaluate("shellwallPage.screen()")).map((line) => line.trimEnd());
    await until("the page's program", () => page.evaluate("shellwallPage.screen().length > 0"));
    for (const [step, text] of scenario.steps) {
      if (step === "keys") {
        for (const c of text) {
          const named = { "\b": "Backspace", "\r": "Enter", "\x1b": "Escape", "↑": "ArrowUp" }[c];
          if (named) await page.key(named);
          else await page.type(c);
        }
        reference.keys(text);
      } else if (step === "ctrl") {
        await page.ctrl(text);
        reference.tmux("send-keys", "-t", "run", `C-${text}`);
      } else if (step === "paste") {
        await page.evaluate(`shellwallPage.terminal.paste(${JSON.stringify(text)})`);
        reference.paste(text);
      } else if (step === "wait") {
        await until(`"${text}" on the page`, async () => (await pageScreen()).some((line) => line.includes(text))).catch(async (e) => {
          throw new Error(`${e.message}; the page shows\n${(await pageScreen()).join("\n")}`);
        });
        await until(`"${text}" under tmux`, () => reference.screen().some((line) => line.includes(text)));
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
        const status = await until("the Linux program's end", () => {
          const s = reference.exitStatus();
          return s === null ? null : { s };
        });
        if (`exit status ${status.s}` !== text) throw new Error(`the Linux program ended with status ${status.s}, not as "${text}"`);
        const focused = await page.evaluate("document.activeElement.id");
        if (focused !== "again") throw new Error(`after the end the focus is on "${focused}", not on Run again`);
        console.log(`${name}: ${text}, as the Linux program's`);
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
      }
      if (step !== "box" && step !== "again" && step !== "status" && (await page.evaluate("shellwallPage.status()")) === "running") {
        const focused = await page.evaluate("document.activeElement.className");
        if (!String(focused).includes("xterm-helper-textarea")) throw new Error(`the focus is on "${focused}", not the terminal`);
      }
    }
    if (page.consoleErrors.length > 0) throw new Error(`the page threw: ${page.consoleErrors.join("; ")}`);
    // Everything the page loaded came from its own folder.
    const folderUrl = base.slice(0, base.lastIndexOf("/") + 1);
    if (!page.requests.some((url) => url.endsWith("/xterm.js"))) throw new Error("no request of xterm.js was seen");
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
