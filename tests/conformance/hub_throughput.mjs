// Messages per second of the official SignalR JavaScript client against the
// stand-in's notes hub: the counterpart of benchmarks/bench_hub.cpp, run by it.
// Usage: node hub_throughput.mjs <base-url> <access-token> <count> <rounds>
// Prints one JSON line: {"seconds": [per round]}.
import * as signalR from "@microsoft/signalr";

const [base, token, countText, roundsText] = process.argv.slice(2);
const count = Number(countText);
const rounds = Number(roundsText);
const group = "bench-js";

const connection = new signalR.HubConnectionBuilder()
  .withUrl(base + "signalr-hubs/notas-clinicas", {
    accessTokenFactory: () => token,
    transport: signalR.HttpTransportType.WebSockets,
  })
  .configureLogging(signalR.LogLevel.None)
  .build();

let received = 0;
let done = null;
connection.on("NotaParcial", (sesionId, secciones) => {
  // Touch the payload as a client would.
  if (secciones.length && secciones[0].cuerpo.length >= 0) received += 1;
  if (received === count && done) done();
});

await connection.start();
await connection.invoke("UnirseSesion", group);
const seconds = [];
for (let round = 0; round < rounds; round += 1) {
  received = 0;
  const finished = new Promise((resolve) => (done = resolve));
  const started = process.hrtime.bigint();
  const reply = await fetch(
    `${base}dev/hubs/notas-clinicas/burst?count=${count}&bytes=1024&group=sesion:${group}`,
    { method: "POST", headers: { Authorization: `Bearer ${token}` } },
  );
  if (reply.status !== 204) throw new Error(`burst answered ${reply.status}`);
  await finished;
  seconds.push(Number(process.hrtime.bigint() - started) / 1e9);
}
await connection.stop();
console.log(JSON.stringify({ seconds }));
