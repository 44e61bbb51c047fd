// Which functions of an Asyncify-built .wasm can be unwound and rewound.
//
// Asyncify instruments a function by making it read the state global (the
// one asyncify_stop_unwind sets) to learn whether it is unwinding or
// rewinding; a function that never reads that global cannot do either. A
// sleep whose call stack holds such a function cannot come back to where
// it was. This reads the binary itself: the export section, the code
// section, each body decoded instruction by instruction.
//
//   scan(wasmBytes, stopUnwindExportName) ->
//     {stateGlobal, imported, bodies, instrumented: Set of function indices}
"use strict";

class Reader {
  constructor(bytes, at = 0, end = bytes.length) {
    this.bytes = bytes;
    this.at = at;
    this.end = end;
  }
  byte() {
    if (this.at >= this.end) throw new Error(`wasm: read past the end at ${this.at}`);
    return this.bytes[this.at++];
  }
  u32() {
    let result = 0;
    let shift = 0;
    for (;;) {
      const b = this.byte();
      result += (b & 0x7f) * 2 ** shift;
      if ((b & 0x80) === 0) return result;
      shift += 7;
      if (shift > 35) throw new Error(`wasm: LEB128 too long at ${this.at}`);
    }
  }
  skipLeb() {  // a signed or unsigned LEB128 of any width
    while (this.byte() & 0x80) { /* continue */ }
  }
  skip(n) {
    if (this.at + n > this.end) throw new Error(`wasm: read past the end at ${this.at}`);
    this.at += n;
  }
  name() {
    const length = this.u32();
    const start = this.at;
    this.skip(length);
    return Buffer.from(this.bytes.subarray(start, start + length)).toString("utf8");
  }
}

const SECTION = {import: 2, function: 3, export: 7, code: 10};

function sections(bytes) {
  const r = new Reader(bytes);
  const magic = Buffer.from(bytes.subarray(0, 8)).toString("hex");
  if (magic !== "0061736d01000000") throw new Error("not a version 1 wasm module");
  r.at = 8;
  const found = {};
  while (r.at < r.end) {
    const id = r.byte();
    const size = r.u32();
    if (id !== 0) found[id] = {start: r.at, end: r.at + size};
    r.skip(size);
  }
  return found;
}

function importedFunctions(bytes, section) {
  if (!section) return 0;
  const r = new Reader(bytes, section.start, section.end);
  let functions = 0;
  for (let count = r.u32(); count > 0; --count) {
    r.name();
    r.name();
    const kind = r.byte();
    if (kind === 0) {  // function: type index
      r.u32();
      ++functions;
    } else if (kind === 1) {  // table: reftype, limits
      r.byte();
      skipLimits(r);
    } else if (kind === 2) {  // memory: limits
      skipLimits(r);
    } else if (kind === 3) {  // global: valtype, mutability
      r.byte();
      r.byte();
    } else if (kind === 4) {  // tag: attribute, type index
      r.byte();
      r.u32();
    } else {
      throw new Error(`wasm: unknown import kind ${kind}`);
    }
  }
  return functions;
}

function skipLimits(r) {
  const flags = r.byte();
  r.u32();
  if (flags & 1) r.u32();
}

function exportedFunction(bytes, section, wanted) {
  const r = new Reader(bytes, section.start, section.end);
  for (let count = r.u32(); count > 0; --count) {
    const name = r.name();
    const kind = r.byte();
    const index = r.u32();
    if (kind === 0 && name === wanted) return index;
  }
  throw new Error(`wasm: no exported function ${wanted}`);
}

// One instruction from r; calls onGlobal(opcode, index) for global.get and
// global.set. Immediates are skipped by their encoding, so that no byte of
// one is taken for an opcode.
function instruction(r, onGlobal) {
  const op = r.byte();
  if (op === 0x23 || op === 0x24) {
    onGlobal(op, r.u32());
    return;
  }
  if (op >= 0x02 && op <= 0x04 || op === 0x06) return blockType(r);
  if (op === 0x0c || op === 0x0d || (op >= 0x20 && op <= 0x22) || op === 0x25 || op === 0x26 ||
      op === 0x10 || op === 0x12 || op === 0xd2 || (op >= 0x07 && op <= 0x09) || op === 0x18) {
    r.u32();
    return;
  }
  if (op === 0x0e) {  // br_table: labels, default
    for (let n = r.u32(); n > 0; --n) r.u32();
    r.u32();
    return;
  }
  if (op === 0x11 || op === 0x13) {  // call_indirect: type, table
    r.u32();
    r.u32();
    return;
  }
  if (op === 0x1c) {  // typed select
    for (let n = r.u32(); n > 0; --n) r.byte();
    return;
  }
  if (op === 0x1f) {  // try_table: block type, catch clauses
    blockType(r);
    for (let n = r.u32(); n > 0; --n) {
      const kind = r.byte();
      if (kind === 0 || kind === 1) r.u32();
      r.u32();
    }
    return;
  }
  if (op >= 0x28 && op <= 0x3e) return memarg(r);
  if (op === 0x3f || op === 0x40) return void r.u32();
  if (op === 0x41 || op === 0x42) return r.skipLeb();
  if (op === 0x43) return r.skip(4);
  if (op === 0x44) return r.skip(8);
  if (op === 0xd0) return void r.byte();
  if (op === 0xfc) return prefixedFC(r);
  if (op === 0xfd) return prefixedSimd(r);
  if (op === 0xfe) return prefixedAtomic(r);
  // Everything else has no immediate: control (0x00, 0x01, 0x05, 0x0b, 0x0f,
  // 0x19), drop and select, and the numeric operators 0x45 to 0xc4, 0xd1.
  if (op <= 0x01 || op === 0x05 || op === 0x0b || op === 0x0f || op === 0x19 || op === 0x1a ||
      op === 0x1b || (op >= 0x45 && op <= 0xc4) || op === 0xd1) return;
  throw new Error(`wasm: unknown opcode 0x${op.toString(16)} at ${r.at - 1}`);
}

function blockType(r) {
  const first = r.bytes[r.at];
  if (first === 0x40 || (first >= 0x6f && first <= 0x7f)) r.byte();
  else r.skipLeb();  // a type index, as a signed LEB128
}

function memarg(r) {
  const align = r.u32();
  if (align & 0x40) r.u32();  // a memory index follows
  r.u32();
}

function prefixedFC(r) {
  const sub = r.u32();
  if (sub <= 7) return;
  if (sub === 8) { r.u32(); r.byte(); return; }
  if (sub === 9 || sub === 13 || (sub >= 15 && sub <= 17)) return void r.u32();
  if (sub === 10) { r.byte(); r.byte(); return; }
  if (sub === 11) return void r.byte();
  if (sub === 12 || sub === 14) { r.u32(); r.u32(); return; }
  throw new Error(`wasm: unknown 0xfc ${sub}`);
}

function prefixedSimd(r) {
  const sub = r.u32();
  if (sub <= 11 || sub === 92 || sub === 93) return memarg(r);
  if (sub === 12 || sub === 13) return r.skip(16);
  if (sub >= 21 && sub <= 34) return void r.byte();
  if (sub >= 84 && sub <= 91) { memarg(r); r.byte(); return; }
}

function prefixedAtomic(r) {
  const sub = r.u32();
  if (sub === 3) return void r.byte();
  memarg(r);
}

// Decodes body `index` of the code section; calls onGlobal for each global
// access. Returns nothing; throws if the body does not decode to its size.
function eachBody(bytes, code, onBody) {
  const r = new Reader(bytes, code.start, code.end);
  const count = r.u32();
  for (let i = 0; i < count; ++i) {
    const size = r.u32();
    const body = new Reader(bytes, r.at, r.at + size);
    r.skip(size);
    for (let groups = body.u32(); groups > 0; --groups) {
      body.u32();
      body.byte();
    }
    onBody(i, body);
  }
  return count;
}

function scan(bytes, stopUnwindExport) {
  const found = sections(bytes);
  if (!found[SECTION.code] || !found[SECTION.export]) throw new Error("wasm: no code or exports");
  const imported = importedFunctions(bytes, found[SECTION.import]);
  const stopUnwind = exportedFunction(bytes, found[SECTION.export], stopUnwindExport) - imported;
  // asyncify_stop_unwind sets one global, the state, back to normal.
  let stateGlobal = -1;
  let bodies = 0;
  const setters = new Set();
  const reads = new Set();
  bodies = eachBody(bytes, found[SECTION.code], (i, body) => {
    if (i !== stopUnwind) return;
    while (body.at < body.end) instruction(body, (op, g) => { if (op === 0x24) setters.add(g); });
  });
  if (setters.size !== 1) {
    throw new Error(`wasm: asyncify_stop_unwind sets ${setters.size} globals, expected one`);
  }
  stateGlobal = [...setters][0];
  eachBody(bytes, found[SECTION.code], (i, body) => {
    while (body.at < body.end) {
      instruction(body, (op, g) => { if (op === 0x23 && g === stateGlobal) reads.add(i + imported); });
    }
  });
  return {stateGlobal, imported, bodies, instrumented: reads};
}

module.exports = {scan};
