// shellwall's page: the program (shellwall.js, shellwall.wasm) on a console in xterm.js.
//
// The console's host (see src/console-wasm.cpp): standard output and error go to the terminal as
// they are written, the terminal showing each line feed as a new line (convertEol), and every
// key typed or pasted waits in one queue, from which the program takes a byte at a time; it edits
// typed lines itself. A run starts when the page opens, and again on "Run again" or when the
// check box changes; "?87=N" in the address sets the variable "87" (the box sets and clears it).
"use strict";
(() => {
  const terminal = new Terminal({ cols: 80, rows: 25, convertEol: true, cursorBlink: true, scrollback: 1000 });
  terminal.open(document.getElementById("terminal"));
  const box = document.getElementById("software");
  const status = document.getElementById("status");
  const again = document.getElementById("again");

  const address = new URL(location.href);
  let variable87 = address.searchParams.get("87");
  box.checked = variable87 !== null && !/^[Yy]/.test(variable87);

  // The typed bytes, in order, and the read that waits for one.
  const encoder = new TextEncoder();
  let typed = [];
  let waiting = null;
  terminal.onData((data) => {
    typed.push(...encoder.encode(data));
    if (waiting) waiting();
  });

  // When the first run's first output was written and then first drawn, in milliseconds from the
  // start of the page's navigation (bench/web).
  const timing = { firstOutput: null, firstDrawn: null };
  const drawn = terminal.onRender(() => {
    if (timing.firstOutput === null) return;
    timing.firstDrawn = performance.now();
    drawn.dispose();
  });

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
        if (typed.length > 0) return Promise.resolve(typed.shift());
        if (timeoutMs === 0) return Promise.resolve(-2);
        return new Promise((resolve) => {
          let timer = null;
          waiting = () => {
            if (!current()) return;
            waiting = null;
            if (timer !== null) clearTimeout(timer);
            resolve(typed.shift());
          };
          if (timeoutMs > 0) {
            timer = setTimeout(() => {
              waiting = null;
              resolve(-2);
            }, timeoutMs);
          }
        });
      },
      discardInput() {
        typed = [];
      },
    };
  }

  const compiled = window.shellwallCompiled;  // load.js

  function ended(thisRun, text) {
    if (thisRun !== run) return;
    status.textContent = text;
    again.hidden = false;
    again.focus();
  }

  async function start() {
    const thisRun = ++run;
    waiting = null;
    if (thisRun > 1) typed = [];  // keys typed while the page loaded are the first run's
    terminal.reset();
    status.textContent = "running";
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
      const code = await program.shellwallMain([]);
      ended(thisRun, `exit status ${code}`);
    } catch (e) {
      if (e && e.name === "ExitStatus") {
        ended(thisRun, `exit status ${e.status}`);
      } else {
        ended(thisRun, `the program failed: ${e && e.message ? e.message : e}`);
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
    status: () => status.textContent,
    runs: () => run,
    timing,
  };
  start();
})();
