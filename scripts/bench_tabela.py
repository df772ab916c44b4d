#!/usr/bin/env python3
"""One table of the benches' JSON outputs: bench | case | ours | baseline | ratio.

Usage: bench_tabela.py <result.json>...  (one Google Benchmark JSON file per bench program)

Within one program, benchmarks named BM_<Case>_<Variant> of the same case (and arguments) are
compared: a variant naming a bare or raw way of doing the work (Raw..., Sql..., Plain...,
...Cru, Referencia, Baseline, ...Stepped) is a baseline, every other variant is ours, and each
of ours gets a row per baseline of its case. Benchmarks without a baseline get a row of their own.
Times are wall clock, the median when the bench ran repetitions."""
import json
import os
import re
import sys

BASELINE = re.compile(r"^(Raw|Sql|Plain|Bare|Baseline|Referencia|Reference)|Cru|Crua|Crus|Stepped|JanelaSimples")
SOLTO = re.compile(r"Raw|Sql|Plain|Bare|Baseline|Referencia|Reference|Cru|Stepped")
UNIDADES = {"ns": 1e-9, "us": 1e-6, "ms": 1e-3, "s": 1.0}


def tempo(segundos):
    for unidade, fator in (("s", 1.0), ("ms", 1e-3), ("us", 1e-6)):
        if segundos >= fator:
            return f"{segundos / fator:.3g} {unidade}"
    return f"{segundos / 1e-9:.3g} ns"


def casos(caminho):
    """{run_name: seconds} of one JSON file: medians when there are aggregates, else the runs."""
    with open(caminho, encoding="utf-8") as f:
        dados = json.load(f)
    medianas, unicos = {}, {}
    for b in dados.get("benchmarks", []):
        if b.get("error_occurred"):
            continue
        nome = b.get("run_name") or b["name"]
        s = b.get("real_time", 0) * UNIDADES.get(b.get("time_unit", "ns"), 1e-9)
        if b.get("run_type") == "aggregate":
            if b.get("aggregate_name") == "median":
                medianas[nome] = s
        else:
            unicos.setdefault(nome, []).append(s)
    for nome, valores in unicos.items():
        if nome not in medianas:
            valores.sort()
            medianas[nome] = valores[len(valores) // 2]
    return medianas


def linhas(programa, medidos):
    grupos = {}
    for nome, s in medidos.items():
        base, _, args = nome.partition("/")
        args = "/".join(a for a in args.split("/") if a not in ("real_time", "process_time") and not a.startswith(("repeats:", "min_time:", "iterations:")))
        base = base[3:] if base.startswith("BM_") else base
        caso, _, variante = base.rpartition("_")
        if not caso:
            caso, variante = base, ""
        grupos.setdefault((caso, args), []).append((variante, base, s))
    out = []
    for (caso, args), membros in grupos.items():
        # A name of one part is a baseline when any of its words says so (BM_GradeSqlCru).
        bases = [m for m in membros if BASELINE.search(m[0]) or (not m[0] and SOLTO.search(m[1]))]
        nossos = [m for m in membros if m not in bases]
        sufixo = f"/{args}" if args else ""
        for _, nome, s in nossos:
            if not bases:
                out.append((programa, nome + sufixo, tempo(s), "-", "-"))
            for _, nomeBase, sb in bases:
                razao = f"{s / sb:.2f}x" if sb > 0 else "-"
                out.append((programa, f"{nome}{sufixo} vs {nomeBase.rpartition('_')[2]}", tempo(s), tempo(sb), razao))
        if not nossos:
            for _, nomeBase, sb in bases:
                out.append((programa, nomeBase + sufixo, "-", tempo(sb), "-"))
    return out


def main(arquivos):
    tabela = [("bench", "case", "ours", "baseline", "ratio")]
    for caminho in arquivos:
        programa = os.path.splitext(os.path.basename(caminho))[0]
        try:
            tabela += linhas(programa, casos(caminho))
        except (OSError, ValueError, KeyError) as e:
            tabela.append((programa, f"(unreadable: {e})", "-", "-", "-"))
    larguras = [max(len(linha[i]) for linha in tabela) for i in range(5)]
    for k, linha in enumerate(tabela):
        print(" | ".join(c.ljust(larguras[i]) if i < 2 else c.rjust(larguras[i]) for i, c in enumerate(linha)).rstrip())
        if k == 0:
            print("-+-".join("-" * w for w in larguras))


if __name__ == "__main__":
    main(sys.argv[1:])
