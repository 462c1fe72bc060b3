// The development server's link to the real back end: every stand-in back end in a page
// (a session) gets its own in-memory back end, `tandlet-headless`, so that the timer runs
// on the program's own rules. Requests and answers go over Vite's WebSocket; a session's
// driver ends when its page goes away or the server closes.
import { resolve } from "node:path";
import type { Plugin, ViteDevServer, WebSocketClient } from "vite";
import { type DriverEvent, type DriverReplyMessage, type DriverRequestMessage, REPLY, REQUEST } from "./driver-protocol";
import { type DriverAnswer, HeadlessDriver } from "./headless-driver";

interface Session {
  client: WebSocketClient;
  driver: HeadlessDriver;
}

/** Only the last of a run of timer ticks: a page shows the latest state, not each second of a jump. */
export function coalesceTicks(events: DriverEvent[]): DriverEvent[] {
  return events.filter((e, i) => !(e.event === "timer:tick" && events[i + 1]?.event === "timer:tick" && events[i + 1].target === e.target));
}

/** The driver the server runs: the project's own build, unless TANDLET_HEADLESS names another. */
export function headlessBinary(frontendRoot: string): string {
  return process.env.TANDLET_HEADLESS ?? resolve(frontendRoot, "../build/tandlet-headless");
}

export function headlessDriver(): Plugin {
  const sessions = new Map<string, Session>();
  const closeAll = () => Promise.all([...sessions.values()].map((s) => s.driver.close())).then(() => sessions.clear());
  return {
    name: "tandlet-headless-driver",
    apply: "serve",
    configureServer(server: ViteDevServer) {
      const binary = headlessBinary(server.config.root);
      const warn = (line: string) => server.config.logger.warn(line, { timestamp: true });
      server.ws.on(REQUEST, (message: DriverRequestMessage, client: WebSocketClient) => {
        let session = sessions.get(message.session);
        if (!session) {
          session = { client, driver: new HeadlessDriver(binary, warn) };
          sessions.set(message.session, session);
        }
        const reply = (answer: DriverAnswer) =>
          client.send(REPLY, { session: message.session, id: message.id, ...answer, events: coalesceTicks(answer.events) } satisfies DriverReplyMessage);
        if (session.client !== client) reply({ events: [], err: "This back end session belongs to another page." });
        else void session.driver.request(message.request).then(reply);
      });
      server.ws.on("vite:client:disconnect", (_data: unknown, client: WebSocketClient) => {
        for (const [id, session] of sessions) {
          if (session.client !== client) continue;
          sessions.delete(id);
          void session.driver.close();
        }
      });
    },
    // Called when the development server closes.
    buildEnd: closeAll,
  };
}
