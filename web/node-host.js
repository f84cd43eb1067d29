// Runs inside every WebAssembly program of the build, before it starts (emcc --pre-js).
//
// Under node, unless the caller brings its own: the console's host over the process's descriptors
// 0, 1 and 2 (see src/console-wasm.cpp), and the program's .wasm read from beside its .js, since
// emscripten's loader would fetch() it and node's fetch takes no file names.
//
// Everywhere: the host's environment (shellwallHost.environment: under node the process's, in
// the page "87" alone when the address sets it) put where getenv finds it,
// and shellwallMain(args), which runs main with the arguments and gives a Promise of its status:
// main may wait for input, so it runs as an asynchronous call; exit() and _exit() reject the
// Promise with an ExitStatus, whose status is the run's.
if (typeof process == "object" && typeof window == "undefined") {
  if (!Module["wasmBinary"]) {
    Module["wasmBinary"] = require("fs").readFileSync(__filename.replace(/\.js$/, ".wasm"));
  }
  if (!Module["shellwallHost"]) Module["shellwallHost"] = shellwallNodeHost();
}

function shellwallNodeHost() {
  const kEnd = -1;  // the host's readByte: no byte will come (line_editor::kEnd)
  const fs = require("fs");
  const tty = require("tty");
  const pause = new Int32Array(new SharedArrayBuffer(4));
  const linuxError = (e) => (typeof e.errno == "number" && e.errno < 0 ? -e.errno : 5);
  // A descriptor left non-blocking by the caller: wait a millisecond and try again.
  const retries = (e) => e.code === "EAGAIN" || e.code === "EINTR";
  // The environment the process started with: node's process.env cannot name a variable "87" (a
  // name of digits is taken as an index).
  function environment() {
    const variables = {};
    try {
      for (const entry of fs.readFileSync("/proc/self/environ", "latin1").split("\0")) {
        const equals = entry.indexOf("=");
        if (equals > 0) variables[entry.slice(0, equals)] = entry.slice(equals + 1);
      }
    } catch (e) {
      Object.assign(variables, process.env);
    }
    return variables;
  }
  return {
    kind: "node",
    environment: environment(),
    isConsole: (fd) => fd !== 0 && tty.isatty(fd),
    write(fd, bytes) {
      for (let at = 0; at < bytes.length; ) {
        try {
          at += fs.writeSync(fd, bytes, at, bytes.length - at);
        } catch (e) {
          if (!retries(e)) return linuxError(e);
          Atomics.wait(pause, 0, 0, 1);
        }
      }
      return 0;
    },
    read(capacity) {
      const buffer = new Uint8Array(capacity);
      for (;;) {
        try {
          return Promise.resolve(buffer.subarray(0, fs.readSync(0, buffer, 0, capacity, null)));
        } catch (e) {
          if (!retries(e)) return Promise.resolve(buffer.subarray(0, 0));  // the end, or unreadable
          Atomics.wait(pause, 0, 0, 1);
        }
      }
    },
    readByte: () => Promise.resolve(kEnd),  // never a console for input
  };
}

Module["preRun"] = [].concat(Module["preRun"] || [], () => {
  Object.assign(ENV, (Module["shellwallHost"] && Module["shellwallHost"].environment) || {});
});

Module["shellwallMain"] = (args) => {
  const words = [Module["thisProgram"] || "shellwall"].concat(args || []);
  const encoder = new TextEncoder();
  const argv = _malloc(4 * (words.length + 1));
  words.forEach((word, i) => {
    const bytes = encoder.encode(word);
    const at = _malloc(bytes.length + 1);
    HEAPU8.set(bytes, at);
    HEAPU8[at + bytes.length] = 0;
    HEAP32[(argv >> 2) + i] = at;
  });
  HEAP32[(argv >> 2) + words.length] = 0;
  try {
    return Promise.resolve(ccall("main", "number", ["number", "number"], [words.length, argv], { async: true }));
  } catch (e) {
    return Promise.reject(e);
  }
};
