// One headless DOSBox-X session (the WebAssembly build of the "emulators"
// package, run by Node): drives made of files, one batch run, the drives
// read back once it has ended.
//
//   node session.js JOB.json RESULT.json
//
// JOB: {"files": {"C/PATH": "base64", ...}, "folders": ["C/EMPTY", ...],
//       "drives": ["C", "D"], "batch": "D:\\RUN.BAT", "timeout_ms": N,
//       "dosbox": {"dosbox": {"machine": "pc98"}, "cpu": {"cputype": "286"}},
//       "frames": ["MARK", ...]}
// Each drive letter X is the folder X/ of the files; "folders" are made
// empty before the batch runs. "dosbox" adds to or overrides the
// configuration below, section by section. The batch ends with a mark on
// the console; the configuration's [autoexec] stays short (DOSBox-X gives
// up on one of more than about 4 KB), so a small batch of its own makes the
// folders.
// RESULT: {"finished": bool, "files": {...}, "folders": [...], "console":
//          "text", "frames": {"MARK": {"width": W, "height": H, "rgb": "base64"}}}
// "console" is all that DOS wrote through its devices, redirected or not.
// For each text of "frames" the screen is kept as it stood when a line of
// just that text reached the console: "ECHO MARK>NUL" takes a picture of the
// screen without drawing on it. The file system is read only once the batch
// has ended.
"use strict";

const fs = require("fs");
const path = require("path");

const END_MARK = "KR-SESSION-END";
const PROLOGUE_DRIVE = "Y";  // the folder KRSTART/, never read back
const POLL_MS = 20;

const BASE = {
  dosbox: {memsize: "16"},
  cpu: {core: "normal", cycles: "max"},
};

function configuration(job) {
  const sections = {};
  for (const source of [BASE, job.dosbox || {}]) {
    for (const [section, keys] of Object.entries(source)) {
      sections[section] = Object.assign(sections[section] || {}, keys);
    }
  }
  const lines = [];
  for (const [section, keys] of Object.entries(sections)) {
    lines.push(`[${section}]`);
    for (const [key, value] of Object.entries(keys)) lines.push(`${key}=${value}`);
  }
  lines.push("[autoexec]");
  for (const drive of job.drives) lines.push(`mount ${drive.toLowerCase()} ${drive}`);
  lines.push(`mount ${PROLOGUE_DRIVE.toLowerCase()} KRSTART`);
  lines.push(`${job.drives[0]}:`, `CALL ${PROLOGUE_DRIVE}:\\START.BAT`, `ECHO ${END_MARK}`, "");
  return lines.join("\n");
}

function prologue(job) {
  const lines = ["@ECHO OFF"];
  for (const folder of job.folders || []) {
    const [drive, ...rest] = folder.split("/");
    lines.push(`MD ${drive}:\\${rest.join("\\")}`);
  }
  lines.push(`CALL ${job.batch}`, "");
  return Buffer.from(lines.join("\r\n"), "latin1");
}

function collect(node, prefix, files, folders) {
  for (const child of node.nodes || []) {
    const name = prefix + child.name;
    if (child.nodes !== null) {
      if (child.nodes.length === 0) folders.push(name);
      collect(child, name + "/", files, folders);
    } else {
      files.push(name);
    }
  }
}

async function main() {
  const [jobPath, resultPath] = process.argv.slice(2);
  const job = JSON.parse(fs.readFileSync(jobPath, "utf8"));
  require("emulators");
  const emulators = globalThis.emulators;
  emulators.pathPrefix = path.join(path.dirname(require.resolve("emulators")), "/");
  const init = [{dosboxConf: configuration(job), jsdosConf: {version: "8"}}];
  for (const [name, data] of Object.entries(job.files)) {
    init.push({path: name, contents: new Uint8Array(Buffer.from(data, "base64"))});
  }
  init.push({path: "KRSTART/START.BAT", contents: new Uint8Array(prologue(job))});
  const ci = await emulators.dosboxXNode(init);
  let finished = false;
  let output = "";
  const wanted = new Set(job.frames || []);
  const frames = {};
  let screen = null;  // the emulator updates this RGB buffer in place
  ci.events().onFrame((rgb) => { screen = rgb; });
  ci.events().onStdout((text) => {
    output += text;
    const line = text.trim();
    // The shell echoes the command too: a mark counts once it stands alone.
    if (line === END_MARK) finished = true;
    if (wanted.has(line) && screen && !frames[line]) {
      frames[line] = {width: ci.width(), height: ci.height(),
                      rgb: Buffer.from(screen).toString("base64")};
    }
  });
  const started = Date.now();
  while (!finished && Date.now() - started < job.timeout_ms) {
    await new Promise((resolve) => setTimeout(resolve, POLL_MS));
  }
  const names = [];
  const folders = [];
  collect(await ci.fsTree(), "", names, folders);
  const ours = (name) => job.drives.some((drive) => name.startsWith(drive + "/"));
  const files = {};
  for (const name of names.filter(ours)) {
    files[name] = Buffer.from(await ci.fsReadFile(name)).toString("base64");
  }
  fs.writeFileSync(resultPath, JSON.stringify({finished, files, folders: folders.filter(ours),
                                               console: output, frames}));
  // The emulator has nothing more to do; ending the process ends it.
  process.exit(0);
}

main().catch((error) => {
  process.stderr.write(`DOSBox-X session failed: ${error && error.stack || error}\n`);
  process.exit(1);
});
