// Makes the test-only copy of the "emulators" package whose DOSBox-X skips a
// sleep that could not come back.
//
//   node make_guarded.js SOURCE_PACKAGE_DIR DESTINATION_PACKAGE_DIR
//
// DOSBox-X "sleeps" now and then to let JavaScript run: the glue's
// syncSleep unwinds the wasm stack with Asyncify and rewinds it later. Only
// the functions Asyncify instrumented can be unwound; a sleep reached
// through any other one rewinds into the wrong place, and the session dies
// ("unreachable" in asyncify_stop_unwind, or "null function"). The copy's
// dist/wdosbox-x.js looks at the JavaScript stack before a sleep and skips
// the sleep when it holds a wasm frame of a function that was not
// instrumented (asyncify_scan.js finds them in the .wasm, which stays as it
// is). A skipped sleep only means the emulator goes on running a little
// longer before JavaScript gets its turn.
"use strict";

const fs = require("fs");
const path = require("path");
const {scan} = require("./asyncify_scan");

const GLUE = "dist/wdosbox-x.js";
const WASM = "dist/wdosbox-x.wasm";
const SLEEP = "function syncSleep(ms,nonSkippable){";
const NORMAL_STATE_SKIP = "if(Asyncify.state===0){if(!nonSkippable&&now-Module.last_wakeup<24){return}";
const STOP_UNWIND = /_asyncify_stop_unwind=wasmExports\["([^"]+)"\]/;

function once(text, piece, what) {
  const first = text.indexOf(piece);
  if (first < 0 || text.indexOf(piece, first + 1) >= 0) {
    throw new Error(`${GLUE}: ${what} is not there exactly once; the package changed`);
  }
  return first;
}

function guardCode(instrumented, imported, total) {
  // Every wasm frame is a function body; those not in the set cannot unwind.
  return [
    `var krInstrumented=new Set(${JSON.stringify([...instrumented].sort((a, b) => a - b))});`,
    `var krFirstBody=${imported},krEndBody=${total};`,
    "function krCannotUnwind(){",
    "var limit=Error.stackTraceLimit;Error.stackTraceLimit=Infinity;",
    "var stack=String(new Error().stack);Error.stackTraceLimit=limit;",
    "var frame=/wasm-function\\[(\\d+)\\]/g,m;",
    "while((m=frame.exec(stack))!==null){var f=+m[1];",
    "if(f>=krFirstBody&&f<krEndBody&&!krInstrumented.has(f))return true}",
    "return false}",
  ].join("");
}

function main() {
  const [source, destination] = process.argv.slice(2);
  if (!source || !destination) {
    process.stderr.write("usage: node make_guarded.js SOURCE_PACKAGE_DIR DESTINATION_PACKAGE_DIR\n");
    process.exit(2);
  }
  const glue = fs.readFileSync(path.join(source, GLUE), "utf8");
  const exportName = (glue.match(STOP_UNWIND) || [])[1];
  if (!exportName) throw new Error(`${GLUE}: no asyncify_stop_unwind export`);
  const found = scan(fs.readFileSync(path.join(source, WASM)), exportName);
  if (found.instrumented.size === 0) throw new Error(`${WASM}: no instrumented function`);

  const sleep = once(glue, SLEEP, "syncSleep");
  const skip = once(glue, NORMAL_STATE_SKIP, "the sleep's first check") + NORMAL_STATE_SKIP.length;
  if (skip < sleep) throw new Error(`${GLUE}: the sleep's first check is outside syncSleep`);
  const guarded = glue.slice(0, sleep) +
      guardCode(found.instrumented, found.imported, found.imported + found.bodies) +
      glue.slice(sleep, skip) +
      "if(krCannotUnwind()){Module.kr_skipped_sleeps=(Module.kr_skipped_sleeps||0)+1;return}" +
      glue.slice(skip);

  fs.rmSync(destination, {recursive: true, force: true});
  fs.cpSync(source, destination, {recursive: true});
  fs.writeFileSync(path.join(destination, GLUE), guarded);
  const summary = {state_global: found.stateGlobal, bodies: found.bodies,
                   instrumented: found.instrumented.size};
  fs.writeFileSync(path.join(destination, "kr-guard.json"), JSON.stringify(summary) + "\n");
  process.stdout.write(`guarded copy in ${destination}: ${found.instrumented.size} of ` +
                       `${found.bodies} functions can sleep (state global ${found.stateGlobal})\n`);
}

main();
