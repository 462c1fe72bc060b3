// Shared figures: focus time as "25M" / "1H 05M", countdowns as "04:09".

const whole = (seconds: number) => (Number.isFinite(seconds) ? Math.max(0, Math.floor(seconds)) : 0);

export function formatDuration(seconds: number): string {
  const s = whole(seconds);
  const hours = Math.floor(s / 3600);
  const minutes = Math.floor((s % 3600) / 60);
  if (hours === 0) return `${minutes}M`;
  return `${hours}H ${String(minutes).padStart(2, "0")}M`;
}

export function formatCountdown(seconds: number): string {
  const s = whole(seconds);
  const pad = (n: number) => String(n).padStart(2, "0");
  return `${pad(Math.floor(s / 60))}:${pad(s % 60)}`;
}
