// Starts fetching and compiling the program's WebAssembly before the terminal's script is parsed,
// so that the two overlap: from the web server shellwall.wasm, or, where the page is a file
// (a browser fetches nothing from file://), the script shellwall.wasm.js holding it.
"use strict";
window.shellwallCompiled = (async () => {
  let bytes;
  if (location.protocol === "file:") {
    await new Promise((resolve, reject) => {
      const script = document.createElement("script");
      script.src = "shellwall.wasm.js";
      script.onload = resolve;
      script.onerror = () => reject(new Error("shellwall.wasm.js could not be loaded"));
      document.head.appendChild(script);
    });
    bytes = Uint8Array.from(atob(shellwallWasm), (c) => c.charCodeAt(0));
  } else {
    const response = await fetch("shellwall.wasm");
    if (!response.ok) throw new Error(`shellwall.wasm: ${response.status} ${response.statusText}`);
    bytes = new Uint8Array(await response.arrayBuffer());
  }
  return WebAssembly.compile(bytes);
})();
