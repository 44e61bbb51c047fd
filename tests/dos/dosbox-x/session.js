// One headless DOSBox-X session (the WebAssembly build of the "emulators"
// package), for the DOS tests that need what DOSBox 0.74 lacks, such as the
// read-only attribute.
//
//   node session.js JOB.json RESULT.json
//
// JOB: {"files": {"PATH": "base64", ...}, "batch": "C:\\RUN.BAT",
//       "timeout_ms": N}. The files make drive C: (paths with "/"); the
// batch runs, then the session prints an end mark on the console and ends.
// RESULT: {"finished": bool, "files": {"PATH": "base64", ...}} with every
// file of drive C: as the session left it. The file system is read only
// once the batch has ended: reading it while DOS runs can crash DOSBox-X.
//
// What DOS prints on LPT1 lands byte for byte in C:\LPT1.OUT. Programs
// should print there (">LPT1") rather than into a file: this DOSBox-X
// crashes now and then after a program wrote to a standard output that
// the shell had redirected into a file, and never after one that wrote to
// a device.
"use strict";

const fs = require("fs");
const path = require("path");

const END_MARK = "KR-SESSION-END";
const POLL_MS = 50;
const PRINTER_SETTLE_MS = 500;  // the printer file is closed after 100 ms idle

function configuration(batch) {
  return [
    "[dosbox]", "memsize=16",
    "[cpu]", "core=normal", "cycles=max",
    "[parallel]", "parallel1=file file:LPT1.OUT timeout:100",
    "[autoexec]", "mount c .", "c:", `CALL ${batch}`, `ECHO ${END_MARK}`, "",
  ].join("\n");
}

function collect(node, prefix, out) {
  for (const child of node.nodes || []) {
    const name = prefix + child.name;
    if (child.nodes !== null) {
      if (child.name !== ".jsdos") collect(child, name + "/", out);
    } else {
      out.push(name);
    }
  }
}

async function main() {
  const [jobPath, resultPath] = process.argv.slice(2);
  const job = JSON.parse(fs.readFileSync(jobPath, "utf8"));
  require("emulators");
  const emulators = globalThis.emulators;
  emulators.pathPrefix = path.join(path.dirname(require.resolve("emulators")), "/");
  const init = [{dosboxConf: configuration(job.batch), jsdosConf: {version: "8"}}];
  for (const [name, data] of Object.entries(job.files)) {
    init.push({path: name, contents: new Uint8Array(Buffer.from(data, "base64"))});
  }
  const ci = await emulators.dosboxXNode(init);
  let finished = false;
  // The shell echoes the command too: the mark counts once it stands alone.
  ci.events().onStdout((text) => {
    if (text.trim() === END_MARK) finished = true;
  });
  const started = Date.now();
  while (!finished && Date.now() - started < job.timeout_ms) {
    await new Promise((resolve) => setTimeout(resolve, POLL_MS));
  }
  if (finished) await new Promise((resolve) => setTimeout(resolve, PRINTER_SETTLE_MS));
  const names = [];
  collect(await ci.fsTree(), "", names);
  const files = {};
  for (const name of names) {
    files[name] = Buffer.from(await ci.fsReadFile(name)).toString("base64");
  }
  fs.writeFileSync(resultPath, JSON.stringify({finished, files}));
  // The emulator has nothing more to do; ending the process ends it.
  process.exit(0);
}

main().catch((error) => {
  process.stderr.write(`DOSBox-X session failed: ${error && error.stack || error}\n`);
  process.exit(1);
});
