// Turns whatever an updater operation failed with into one of the kinds the update window
// has a text for.
//
// A failure from the back end's updater says what sort of failure it was, in the back end's
// own words (see CommandError); the finer kinds the window tells apart (a package-managed
// copy, a folder it may not write) are read from its texts by the phrases of
// error-texts.json, in order. Any other failure (a stand-in host, the page's own) is a bare
// text, read by the keyword rules below: the first that matches wins, so "signature is
// missing" is a broken manifest, not a tampered package.
import { CommandError } from "../bridge/client";
import { UPDATE_ERROR_KINDS, type UpdateError, type UpdateErrorKind } from "./store";
import ERROR_TEXTS from "./error-texts.json";

const TAGGED_OPERATIONS = ["check", "download", "install", "restart"];

/** The back end's phrases (lower case) in the order they are tried. */
export const ERROR_PHRASES: readonly { phrase: string; kind: UpdateErrorKind }[] = ERROR_TEXTS.map((rule) => ({
  phrase: rule.phrase.toLowerCase(),
  kind: rule.kind as UpdateErrorKind,
}));

/** The back end's failure kinds that name a window kind by themselves. */
const BACK_END_KINDS: Readonly<Record<string, UpdateErrorKind>> = {
  signature: "signature",
  network: "network",
  corrupt: "invalidManifest",
};

function byOperation(operation: string): UpdateErrorKind | null {
  if (operation === "download") return "download";
  if (operation === "install") return "install";
  if (operation === "restart") return "restart";
  return null;
}

/** A failure of the back end's updater: its phrases, then the operation, then its kind. */
export function kindOfBackEndFailure(failure: CommandError, operation: string): UpdateErrorKind {
  const m = failure.message.toLowerCase();
  const rule = ERROR_PHRASES.find(({ phrase }) => m.includes(phrase));
  return rule?.kind ?? byOperation(operation) ?? BACK_END_KINDS[failure.kind] ?? "unknown";
}

const has = (m: string, words: readonly string[]) => words.some((word) => m.includes(word));

/** `first` occurs, and one of `later` after it. */
const followedBy = (m: string, first: string, later: readonly string[]) => {
  const at = m.indexOf(first);
  return at >= 0 && has(m.slice(at + first.length), later);
};

/** The keyword rules for a bare failure text, in order; the first that matches wins. */
export function kindOfMessage(text: string, operation: string): UpdateErrorKind {
  const m = text.toLowerCase();
  if (followedBy(m, "signature", ["missing", "not set", "required"]) || followedBy(m, "missing", ["signature"])) return "invalidManifest";
  if (has(m, ["signature", "public key", "minisign", "verification"])) return "signature";
  if (has(m, ["architecture", "platform", "unsupported os"]) || followedBy(m, "target", ["missing", "not found", "unsupported"]))
    return "missingArchitecture";
  if (m.includes("could not fetch a valid release json")) return "network";
  if (has(m, ["manifest", "json", "semver"]) || followedBy(m, "version", ["invalid", "parse"])) return "invalidManifest";
  if (has(m, ["timeout", "timed out", "network", "request", "http", "connect", "dns", "offline"]) || /release\s*not found/.test(m))
    return "network";
  if (has(m, ["install", "authentication failed", "invalid updater binary", "extract"]) || followedBy(m, "binary", ["archive"]))
    return "install";
  if (m.includes("download") || operation === "download") return "download";
  if (operation === "install") return "install";
  if (operation === "restart") return "restart";
  return "unknown";
}

function messageOf(failure: unknown): string {
  if (typeof failure === "string") return failure;
  if (failure instanceof Error) return failure.message;
  const message = (failure as { message?: unknown } | null)?.message;
  if (typeof message === "string") return message;
  return String(failure);
}

/** Classifies `failure` of the operation `operation` ("check", "download", "restart", ...). */
export function classifyUpdateError(operation: string, failure: unknown): UpdateError {
  let op = operation;
  let f = failure;
  const tagged = f as { operation?: unknown; cause?: unknown } | null;
  if (tagged !== null && typeof tagged === "object" && typeof tagged.operation === "string" && tagged.cause !== undefined) {
    if (TAGGED_OPERATIONS.includes(tagged.operation)) op = tagged.operation;
    f = tagged.cause;
  }
  const retryAction = op === "restart" ? "restart" : "check";
  // The back end's kinds are its own vocabulary, not the window's: read before the rule below.
  if (f instanceof CommandError) return { kind: kindOfBackEndFailure(f, op), message: f.message, retryAction };
  const known = f as { kind?: unknown; message?: unknown } | null;
  if (known !== null && typeof known === "object" && typeof known.kind === "string" && typeof known.message === "string") {
    const kind = (UPDATE_ERROR_KINDS as readonly string[]).includes(known.kind) ? (known.kind as UpdateErrorKind) : "unknown";
    return { kind, message: known.message, retryAction };
  }
  const message = messageOf(f);
  return { kind: kindOfMessage(message, op), message, retryAction };
}
