// The program's WebAssembly as a script for a page opened from file://, where a browser fetches
// no .wasm: `var shellwallWasm = "<base64>";`.
//
//   node wasm-script.js shellwall.wasm shellwall.wasm.js
"use strict";
const fs = require("fs");
const [wasm, script] = process.argv.slice(2);
fs.writeFileSync(script, `var shellwallWasm = "${fs.readFileSync(wasm).toString("base64")}";\n`);
