// "MessageCreated" per second received by the official SignalR JavaScript
// client from the stand-in's chat hub: the counterpart of
// benchmarks/bench_chat_hub.cpp, run by it.
// Usage: node chat_throughput.mjs <base-url> <access-token> <conversation> <count> <rounds>
// Prints one JSON line: {"seconds": [per round]}.
import * as signalR from "@microsoft/signalr";

const [base, token, conversation, countText, roundsText] = process.argv.slice(2);
const count = Number(countText);
const rounds = Number(roundsText);

const connection = new signalR.HubConnectionBuilder()
  .withUrl(base + "signalr-hubs/chat", {
    accessTokenFactory: () => token,
    transport: signalR.HttpTransportType.WebSockets,
  })
  .configureLogging(signalR.LogLevel.None)
  .build();

let received = 0;
let done = null;
connection.on("MessageCreated", (message) => {
  // Touch the payload as a client would.
  if (message.id && message.text.length >= 0) received += 1;
  if (received === count && done) done();
});

await connection.start();
const seconds = [];
for (let round = 0; round < rounds; round += 1) {
  received = 0;
  const finished = new Promise((resolve) => (done = resolve));
  const started = process.hrtime.bigint();
  const reply = await fetch(`${base}dev/chat/${conversation}/burst?count=${count}`, {
    method: "POST",
    headers: { Authorization: `Bearer ${token}` },
  });
  if (reply.status !== 204) throw new Error(`burst answered ${reply.status}`);
  await finished;
  seconds.push(Number(process.hrtime.bigint() - started) / 1e9);
}
await connection.stop();
console.log(JSON.stringify({ seconds }));
