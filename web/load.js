// Starts fetching and compiling the program's WebAssembly before the terminal's script is parsed,
// so that the two overlap: from the web server shellwall.wasm, compiled as it arrives (off the
// page's thread, which the terminal keeps busy), or from its bytes where the server does not
// give it the type application/wasm; where the page is a file (a browser fetches nothing from
// file://), the script shellwall.wasm.js holding it.
"use strict";
window.shellwallCompiled = (async () => {
  if (location.protocol === "file:") {
    await new Promise((resolve, reject) => {
      const script = document.createElement("script");
      script.src = "shellwall.wasm.js";
      script.onload = resolve;
      script.onerror = () => reject(new Error("shellwall.wasm.js could not be loaded"));
      document.head.appendChild(script);
    });
    return WebAssembly.compile(Uint8Array.from(atob(shellwallWasm), (c) => c.charCodeAt(0)));
  }
  const fetchWasm = () =>
    fetch("shellwall.wasm").then((response) => {
      if (!response.ok) throw new Error(`shellwall.wasm: ${response.status} ${response.statusText}`);
      return response;
    });
  try {
    return await WebAssembly.compileStreaming(fetchWasm());
  } catch (e) {
    if (!(e instanceof TypeError)) throw e;  // else the type, or a browser without compileStreaming
    return WebAssembly.compile(await (await fetchWasm()).arrayBuffer());
  }
})();
