// shellwall's page: the program (shellwall.js, shellwall.wasm) on a console in xterm.js.
//
// The console's host (see src/console-wasm.cpp): standard output and error go to the terminal as
// they are written, the terminal showing each line feed as a new line (convertEol), and every
// key typed or pasted waits in one queue, from which the program takes a byte at a time; it edits
// typed lines itself. A run starts when the page opens, and again on "Run again" or when the
// check box changes; "?87=N" in the address sets the variable "87" (the box sets and clears it).
//
// The terminal is 80 columns by 25 rows where they fit at a legible size, else as many columns
// as fit (the program's lines are short); Tab and Shift+Tab leave it, as everywhere on a page, and
// never reach the program. The screen-reader mode of xterm.js is on: its rows can be read and what
// is typed is announced. In that mode xterm.js leaves text that arrives without a key (an
// on-screen keyboard, a dictation) to the page, which hands it on below.
"use strict";
(() => {
  // What the host's readByte gives when no byte came in time (line_editor::kTimedOut).
  const kTimedOut = -2;
  const kColumns = 80;
  const kRows = 25;
  const kFontSizes = [15, 14, 13, 12];  // px, largest first, for 80 columns
  const kNarrowFontSize = 12;           // px, with fewer columns, while 40 of them fit
  const kSmallestFontSize = 11;         // px, never less
  const kFewestColumns = 40;

  const element = document.getElementById("terminal");
  const terminal = new Terminal({
    cols: kColumns,
    rows: kRows,
    convertEol: true,
    cursorBlink: true,
    scrollback: 1000,
    screenReaderMode: true,
    fontFamily: 'ui-monospace, Menlo, Consolas, "DejaVu Sans Mono", "Liberation Mono", monospace',
    fontSize: kFontSizes[0],
  });
  const box = document.getElementById("software");
  const status = document.getElementById("status");
  const statusCode = document.getElementById("status-code");
  const statusWords = document.getElementById("status-words");
  const again = document.getElementById("again");

  const address = new URL(location.href);
  let variable87 = address.searchParams.get("87");
  box.checked = variable87 !== null && !/^[Yy]/.test(variable87);

  // The typed bytes, in order, as the chunks they came in (a paste may be megabytes), and the
  // read that waits for one.
  const typed = {
    chunks: [],
    at: 0,  // in chunks[0]
    empty() {
      return this.chunks.length === 0;
    },
    add(bytes) {
      if (bytes.length > 0) this.chunks.push(bytes);
    },
    take() {
      const first = this.chunks[0];
      const byte = first[this.at++];
      if (this.at === first.length) {
        this.chunks.shift();
        this.at = 0;
      }
      return byte;
    },
    clear() {
      this.chunks = [];
      this.at = 0;
    },
  };
  const encoder = new TextEncoder();
  let waiting = null;
  let typedBytes = 0;  // since the page opened, for the tests
  terminal.onData((data) => {
    const bytes = encoder.encode(data);
    typedBytes += bytes.length;
    typed.add(bytes);
    if (waiting) waiting();
  });

  // Tab and Shift+Tab move the focus on, as the browser does it: no byte of theirs is typed.
  terminal.attachCustomKeyEventHandler((event) => event.key !== "Tab");

  // When the first run's first output was written and then first drawn, in milliseconds from the
  // start of the page's navigation (bench/web).
  const timing = { firstOutput: null, firstDrawn: null };
  terminal.open(element);
  const drawn = terminal.onRender(() => {
    if (timing.firstOutput === null) return;
    timing.firstDrawn = performance.now();
    drawn.dispose();
  });
  takeTextWithoutKeys(terminal.textarea);
  focusOnTap(element);

  // A tap on the terminal gives it the focus, which brings up a phone's keyboard; a finger that
  // moved scrolled the page instead. (A tap need not be followed by a click.)
  function focusOnTap(target) {
    let start = null;
    target.addEventListener("touchstart", (event) => {
      const touch = event.touches[0];
      start = event.touches.length === 1 ? { x: touch.clientX, y: touch.clientY } : null;
    }, { passive: true });
    target.addEventListener("touchend", (event) => {
      const touch = event.changedTouches[0];
      if (start && Math.hypot(touch.clientX - start.x, touch.clientY - start.y) < 10) terminal.focus();
      start = null;
    });
    target.addEventListener("click", () => terminal.focus());
  }

  // Text that an on-screen keyboard or an input method puts into the terminal's text area with no
  // key of its own (a key's text is the terminal's own, and so is a composition's): typed, a line
  // break as Enter, a deletion as Backspace. A phone may send Enter and Backspace as keys as well.
  function takeTextWithoutKeys(textarea) {
    let keyDown = false;
    textarea.addEventListener("keydown", () => (keyDown = true));
    textarea.addEventListener("keyup", () => (keyDown = false));
    textarea.addEventListener("blur", () => (keyDown = false));
    textarea.addEventListener("input", (event) => {
      if (keyDown || event.isComposing) return;
      if (event.inputType === "insertText" && event.data) {
        terminal.input(event.data.replace(/\r?\n/g, "\r"), true);
      } else if (event.inputType === "insertLineBreak" || event.inputType === "insertParagraph") {
        textarea.value = "";
        terminal.input("\r", true);
      } else if (event.inputType === "deleteContentBackward") {
        terminal.input("\x7f", true);
      }
    });
  }

  // The font as large as lets 80 columns fit, from 15 px down to 12 px; below that fewer columns
  // at 12 px, and at 11 px when not even 40 would fit. A cell's width is the terminal's own
  // (its screen's width over its columns), which grows with the font's size.
  const screenElement = element.querySelector(".xterm-screen");
  const cellWidth = () => screenElement.getBoundingClientRect().width / terminal.cols;
  const perPixel = cellWidth() / terminal.options.fontSize;
  const cell = (size) => perPixel * size;
  function layout(width) {
    for (const size of kFontSizes) if (kColumns * cell(size) <= width) return { size, columns: kColumns };
    const size = kFewestColumns * cell(kNarrowFontSize) <= width ? kNarrowFontSize : kSmallestFontSize;
    return { size, columns: Math.max(1, Math.min(kColumns, Math.floor(width / cell(size)))) };
  }
  function fit() {
    const px = (style, ...names) => names.reduce((sum, name) => sum + parseFloat(style[name]), 0);
    const own = getComputedStyle(element);
    const parent = getComputedStyle(element.parentElement);
    const width = element.parentElement.clientWidth - px(parent, "paddingLeft", "paddingRight") -
                  px(own, "paddingLeft", "paddingRight", "borderLeftWidth", "borderRightWidth");
    const { size, columns } = layout(width);
    if (terminal.options.fontSize !== size) terminal.options.fontSize = size;
    if (terminal.cols !== columns) terminal.resize(columns, kRows);
    // Where the rounding of a cell's width makes the screen wider after all: a column less.
    while (terminal.cols > 1 && terminal.cols * cellWidth() > width) terminal.resize(terminal.cols - 1, kRows);
  }
  fit();
  addEventListener("resize", fit);

  let run = 0;  // each run's host answers only while its run is the current one
  function host(thisRun) {
    const current = () => thisRun === run;
    return {
      kind: "page",
      environment: variable87 === null ? {} : { 87: variable87 },
      isConsole: () => true,
      write(fd, bytes) {
        if (!current()) return 0;
        if (timing.firstOutput === null) timing.firstOutput = performance.now();
        terminal.write(bytes);
        return 0;
      },
      read: () => Promise.resolve(new Uint8Array(0)),
      readByte(timeoutMs) {
        if (!current()) return new Promise(() => {});  // a run left behind waits for ever
        if (!typed.empty()) return Promise.resolve(typed.take());
        if (timeoutMs === 0) return Promise.resolve(kTimedOut);
        return new Promise((resolve) => {
          let timer = null;
          waiting = () => {
            if (!current()) return;
            waiting = null;
            if (timer !== null) clearTimeout(timer);
            resolve(typed.take());
          };
          if (timeoutMs > 0) {
            timer = setTimeout(() => {
              waiting = null;
              resolve(kTimedOut);
            }, timeoutMs);
          }
        });
      },
      discardInput() {
        typed.clear();
      },
    };
  }

  const compiled = window.shellwallCompiled;  // load.js

  // The end of a run in words, beside its exit status.
  const endings = {
    0: "the run ended normally",
    3: "an arithmetic fault ended the run: the program's message stands above",
    130: "interrupted by Ctrl-C",
    131: "interrupted by Ctrl-\\",
  };
  function show(code, words) {
    statusCode.textContent = code;
    statusWords.textContent = words ? `: ${words}` : "";
  }
  function ended(thisRun, exitStatus, failure) {
    if (thisRun !== run) return;
    if (failure) show("the program failed", failure);
    else show(`exit status ${exitStatus}`, endings[exitStatus]);
    status.classList.remove("busy");
    again.hidden = false;
    again.focus();
  }

  async function start() {
    const thisRun = ++run;
    waiting = null;
    if (thisRun > 1) {  // keys typed while the page loaded are the first run's; its terminal is new
      typed.clear();
      terminal.reset();
    }
    show("loading…");
    status.classList.add("busy");
    again.hidden = true;
    terminal.focus();
    try {
      const module = await compiled;
      const program = await createShellwall({
        shellwallHost: host(thisRun),
        instantiateWasm(imports, receive) {
          WebAssembly.instantiate(module, imports).then((instance) => receive(instance));
          return {};
        },
        quit(code, toThrow) {
          throw toThrow;
        },
        print: () => {},
        printErr: (text) => console.warn(text),
      });
      if (thisRun === run) show("running");
      const code = await program.shellwallMain([]);
      ended(thisRun, code);
    } catch (e) {
      if (e && e.name === "ExitStatus") {
        ended(thisRun, e.status);
      } else {
        ended(thisRun, null, e && e.message ? e.message : String(e));
        throw e;
      }
    }
  }

  box.addEventListener("change", () => {
    variable87 = box.checked ? "N" : null;
    if (box.checked) address.searchParams.set("87", "N");
    else address.searchParams.delete("87");
    try {
      history.replaceState(null, "", address.href);
    } catch (e) {}  // some browsers keep a file:// address as it is
    start();
  });
  again.addEventListener("click", start);

  // For the page's tests: the screen's lines as text, and the status.
  window.shellwallPage = {
    terminal,
    screen() {
      const buffer = terminal.buffer.active;
      const lines = [];
      for (let i = 0; i < buffer.length; ++i) lines.push(buffer.getLine(i).translateToString(true));
      while (lines.length > 0 && lines[lines.length - 1] === "") lines.pop();
      return lines;
    },
    status: () => statusCode.textContent,
    typedBytes: () => typedBytes,
    statusWords: () => statusWords.textContent,
    runs: () => run,
    timing,
  };
  start();
})();
