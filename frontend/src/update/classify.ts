// Turns whatever an updater operation failed with into one of the kinds the update window
// has a text for. The back end's messages are free text, so this reads them by the phrases of
// error-texts.json, in order (the first that occurs wins: a "signature is missing" is a broken
// manifest, not a tampered package). That table holds only phrases the back end emits; its
// C++ test produces each updater failure and checks the table against the real messages.
import { UPDATE_ERROR_KINDS, type UpdateError, type UpdateErrorKind } from "../stores/update";
import ERROR_TEXTS from "./error-texts.json";

const TAGGED_OPERATIONS = ["check", "download", "install", "restart"];

/** The back end's phrases (lower case) in the order they are tried. */
export const ERROR_PHRASES: readonly { phrase: string; kind: UpdateErrorKind }[] = ERROR_TEXTS.map((rule) => ({
  phrase: rule.phrase.toLowerCase(),
  kind: rule.kind as UpdateErrorKind,
}));

export function kindOfMessage(text: string, operation: string): UpdateErrorKind {
  const m = text.toLowerCase();
  const rule = ERROR_PHRASES.find(({ phrase }) => m.includes(phrase));
  if (rule) return rule.kind;
  // A failure no phrase names: what was being done says the most about it.
  if (operation === "download") return "download";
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
  const known = f as { kind?: unknown; message?: unknown } | null;
  if (known !== null && typeof known === "object" && typeof known.kind === "string" && typeof known.message === "string") {
    const kind = (UPDATE_ERROR_KINDS as readonly string[]).includes(known.kind) ? (known.kind as UpdateErrorKind) : "unknown";
    return { kind, message: known.message, retryAction };
  }
  const message = messageOf(f);
  return { kind: kindOfMessage(message, op), message, retryAction };
}
