// asyncify_scan.js on small modules made here: it must find the state
// global through the stop-unwind export, count imported functions into the
// indices, and read instructions whole (an immediate that holds the byte of
// global.get is no read of a global).
//
//   node test_asyncify_scan.js      (status 0 when every check holds)
"use strict";

const assert = require("assert");
const {scan} = require("./asyncify_scan");

function leb(n) {
  const out = [];
  do {
    let b = n & 0x7f;
    n >>>= 7;
    if (n) b |= 0x80;
    out.push(b);
  } while (n);
  return out;
}

const vec = (items) => [...leb(items.length), ...items.flat()];
const section = (id, bytes) => [id, ...leb(bytes.length), ...bytes];
const text = (s) => [...leb(s.length), ...Buffer.from(s)];

// Globals 0 and 1 (mutable i32); the function bodies come after one import.
function module(bodies, stopUnwind) {
  const types = section(1, vec([[0x60, 0, 0]]));
  const imports = section(2, vec([[...text("env"), ...text("sleep"), 0, 0]]));
  const functions = section(3, vec(bodies.map(() => [0])));
  const globals = section(6, vec([[0x7f, 1, 0x41, 0, 0x0b], [0x7f, 1, 0x41, 0, 0x0b]]));
  const exports = section(7, vec([[...text("x"), 0, ...leb(stopUnwind + 1)]]));
  const code = section(10, vec(bodies.map((body) => {
    const whole = [0, ...body, 0x0b];  // no locals
    return [...leb(whole.length), ...whole];
  })));
  const bytes = Uint8Array.from([0, 0x61, 0x73, 0x6d, 1, 0, 0, 0, ...types, ...imports,
                                 ...functions, ...globals, ...exports, ...code]);
  new WebAssembly.Module(bytes);  // the module itself must be valid
  return bytes;
}

const STOP_UNWIND = [0x41, 0, 0x24, 1];             // i32.const 0, global.set 1
const READS_STATE = [0x23, 1, 0x1a];                // global.get 1, drop
const READS_OTHER = [0x23, 0, 0x1a];                // global.get 0, drop
const LOOKS_LIKE_READ = [0x41, 0x23, 0x01, 0x1a];   // i32.const 35, nop, drop
const BLOCK_CALL_CONSTANTS = [0x02, 0x40, 0x10, 0, 0x0b, 0x41, 0x80, 0x01, 0x1a,
                           0x44, 0x23, 1, 0x23, 1, 0x23, 1, 0x23, 1, 0x1a];

let checks = 0;
function check(name, got, want) {
  assert.deepStrictEqual(got, want, name);
  ++checks;
}

{
  const found = scan(module([STOP_UNWIND, READS_STATE, READS_OTHER, LOOKS_LIKE_READ,
                             BLOCK_CALL_CONSTANTS], 0), "x");
  check("the state global is the one stop-unwind sets", found.stateGlobal, 1);
  check("one imported function", found.imported, 1);
  check("five bodies", found.bodies, 5);
  // Function indices count the import: body 1 is function 2.
  check("only the body that reads the state", [...found.instrumented], [2]);
}
{
  // The state can be any global: here global 0.
  const found = scan(module([[0x41, 0, 0x24, 0], READS_STATE, READS_OTHER], 0), "x");
  check("another state global", found.stateGlobal, 0);
  check("its readers", [...found.instrumented], [3]);
}
assert.throws(() => scan(module([READS_STATE], 0), "x"), /sets 0 globals/);
assert.throws(() => scan(module([STOP_UNWIND], 0), "y"), /no exported function y/);
checks += 2;
process.stdout.write(`asyncify_scan: ${checks} checks passed\n`);
