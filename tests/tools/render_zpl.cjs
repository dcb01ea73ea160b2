// Renders one ZPL label to a PNG file, offline: node render_zpl.cjs IN.zpl OUT.png [DOTS_PER_MM]
// The label is 4 x 8 inches; DOTS_PER_MM is the printer head: 8 (203 dpi, default) or 12 (300 dpi).
// Used by the label tests to prove that a label the station builds really scans.
const fs = require("node:fs");
const { ready } = require("zpl-renderer-js");

async function main() {
  const [input, output, dpmmText] = process.argv.slice(2);
  if (!input || !output) {
    console.error("usage: node render_zpl.cjs IN.zpl OUT.png [DOTS_PER_MM]");
    process.exit(2);
  }
  // latin1 keeps the label's bytes one character each, as the printer would read them.
  const zpl = fs.readFileSync(input, "latin1");
  const { api } = await ready;
  const dpmm = dpmmText ? Number(dpmmText) : 8;
  const png = await api.zplToBase64Async(zpl, 101.6, 203.2, dpmm);
  fs.writeFileSync(output, Buffer.from(png, "base64"));
}

main().then(
  () => process.exit(0),
  (err) => {
    console.error(`render_zpl: ${err && err.message ? err.message : err}`);
    process.exit(1);
  });
