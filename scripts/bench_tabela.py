#!/usr/bin/env python3
"""One table of the benches' JSON outputs: bench | case | ours | baseline | ratio | aim | met | note.

Usage: bench_tabela.py <result.json>...  (one Google Benchmark JSON file per bench program)

Within one program, benchmarks named BM_<Case>_<Variant> of the same case (and arguments) are
compared: a variant naming a bare or raw way of doing the work (Raw..., Sql..., Plain...,
...Cru, Referencia, Baseline, ...Stepped) is a baseline, every other variant is ours, and each
of ours gets a row per baseline of its case. Times are wall clock, the median when the bench ran
repetitions.

The aims come from bench/metas.tsv (program, benchmark, baseline, aim, note; tab-separated; a
benchmark named with its arguments, "Case_Variant/10/20", is that run alone, before the name alone):
an aim "2x" is met when the ratio is at most 2, an aim "16ms" when our time is at most 16 ms; the
line "*  *" gives the aim of the paired rows the table does not name.
A row of ours without a baseline prints "none" when the aims table says it has none on purpose
(baseline "-"), else "?"; a baseline named there pairs with ours when the names do not."""
import json
import os
import re
import sys

BASELINE = re.compile(r"^(Raw|Sql|Plain|Bare|Baseline|Referencia|Reference)|Cru|Crua|Crus|Stepped|JanelaSimples")
SOLTO = re.compile(r"Raw|Sql|Plain|Bare|Baseline|Referencia|Reference|Cru|Stepped")
UNIDADES = {"ns": 1e-9, "us": 1e-6, "ms": 1e-3, "s": 1.0}
METAS = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "bench", "metas.tsv")


def tempo(segundos):
    for unidade, fator in (("s", 1.0), ("ms", 1e-3), ("us", 1e-6)):
        if segundos >= fator:
            return f"{segundos / fator:.3g} {unidade}"
    return f"{segundos / 1e-9:.3g} ns"


def metas(caminho=METAS):
    """{(program, benchmark): (baseline, aim, note)} of the aims table; benchmark without BM_ and arguments."""
    out = {}
    if not os.path.exists(caminho):
        return out
    with open(caminho, encoding="utf-8") as f:
        for linha in f:
            if not linha.strip() or linha.startswith("#"):
                continue
            partes = (linha.rstrip("\n").split("\t") + [""] * 5)[:5]
            programa, nome, base, meta, nota = (p.strip() for p in partes)
            out[(programa, nome)] = (base, meta, nota)
    return out


def cumpre(meta, razao, nosso):
    """'yes' / 'NO' / '-' for an aim against a ratio (or None) and our time in seconds."""
    m = re.fullmatch(r"([0-9.]+)\s*x", meta or "")
    if m:
        return "-" if razao is None else ("yes" if razao <= float(m.group(1)) else "NO")
    m = re.fullmatch(r"([0-9.]+)\s*(ns|us|ms|s)", meta or "")
    if m:
        return "yes" if nosso <= float(m.group(1)) * UNIDADES[m.group(2)] else "NO"
    return "-"


def mediana(valores):
    valores = sorted(valores)
    return valores[len(valores) // 2]


def programa_de(caminho, dados):
    """The bench program a JSON file came from: the executable its context names (an output saved
    under any name still finds its aims), else the file's name."""
    executavel = (dados.get("context") or {}).get("executable") or ""
    nome = os.path.basename(executavel.replace("\\", "/"))
    if nome.lower().endswith(".exe"):
        nome = nome[:-4]
    return nome or os.path.splitext(os.path.basename(caminho))[0]


def ler(caminho):
    with open(caminho, encoding="utf-8") as f:
        return json.load(f)


def casos(caminho, dados=None):
    """{run_name: seconds} of one JSON file: medians when there are aggregates, else the runs. A
    case run one iteration per repetition gives (first, median of the others): the first run of a
    process is what a user meets when a screen opens for the first time."""
    if dados is None:
        dados = ler(caminho)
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
            unicos.setdefault(nome, []).append((b.get("repetition_index", 0), b.get("iterations", 0), s))
    for nome, corridas in unicos.items():
        corridas.sort()
        if len(corridas) > 1 and all(it == 1 for _, it, _ in corridas):
            medianas[nome] = (corridas[0][2], mediana([s for _, _, s in corridas[1:]]))
        elif nome not in medianas:
            medianas[nome] = mediana([s for _, _, s in corridas])
    return medianas


def linhas(programa, medidos, tabela_metas=None):
    tabela_metas = metas() if tabela_metas is None else tabela_metas
    grupos = {}
    porNome = {}
    for nome, s in medidos.items():
        # A baseline stands for its warm runs.
        quente = s[1] if isinstance(s, tuple) else s
        base, _, args = nome.partition("/")
        args = "/".join(a for a in args.split("/") if a not in ("real_time", "process_time") and not a.startswith(("repeats:", "min_time:", "min_warmup_time:", "iterations:")))
        base = base[3:] if base.startswith("BM_") else base
        caso, _, variante = base.rpartition("_")
        if not caso:
            caso, variante = base, ""
        grupos.setdefault((caso, args), []).append((variante, base, s))
        porNome[(base, args)] = quente
        porNome.setdefault((base, None), quente)
    out = []
    # The baselines the aims table names for this program's cases.
    nomeadas = {b for (p, _), (b, _, _) in tabela_metas.items() if p == programa and b and b != "-"}

    def meta_de(nome, args):
        """The aims table's line of one run: with its arguments first, then the name alone."""
        if args and (programa, f"{nome}/{args}") in tabela_metas:
            return tabela_metas[(programa, f"{nome}/{args}")]
        return tabela_metas.get((programa, nome), ("", "", ""))

    def linha(nome, sufixo, s, nomeBase, sb, args=""):
        if isinstance(s, tuple):
            linha(nome, sufixo + " [primeira]", s[0], nomeBase, sb, args)
            linha(nome, sufixo + " [aquecida]", s[1], nomeBase, sb, args)
            return
        base, meta, nota = meta_de(nome, args)
        if not meta and sb is not None:
            meta = tabela_metas.get(("*", "*"), ("", "", ""))[1]
        if sb is None:
            razao = None
            marca = "none" if base == "-" else "?"
            out.append((programa, nome + sufixo, tempo(s), "-", marca, meta or "-", cumpre(meta, None, s), nota))
            return
        razao = s / sb if sb > 0 else None
        out.append((programa, f"{nome}{sufixo} vs {nomeBase}", tempo(s), tempo(sb), f"{razao:.2f}x" if razao is not None else "-",
                    meta or "-", cumpre(meta, razao, s), nota))

    for (caso, args), membros in grupos.items():
        # A name of one part is a baseline when any of its words says so (BM_GradeSqlCru).
        bases = [m for m in membros if BASELINE.search(m[0]) or (not m[0] and SOLTO.search(m[1])) or m[1] in nomeadas]
        nossos = [m for m in membros if m not in bases]
        sufixo = f"/{args}" if args else ""
        for _, nome, s in nossos:
            base_meta = meta_de(nome, args)[0]
            # A baseline the aims table names (when the names do not pair), with these arguments or any.
            if base_meta and base_meta != "-":
                sb = porNome.get((base_meta, args), porNome.get((base_meta, None)))
                if sb is not None:
                    linha(nome, sufixo, s, base_meta, sb, args)
                    continue
            # "-": none on purpose, even beside a baseline of the same case.
            if not bases or base_meta == "-":
                linha(nome, sufixo, s, None, None, args)
                continue
            for _, nomeBase, sb in bases:
                sb = sb[1] if isinstance(sb, tuple) else sb
                linha(nome, sufixo, s, nomeBase.rpartition("_")[2] if nomeBase.startswith(caso + "_") else nomeBase, sb, args)
        if not nossos:
            for _, nomeBase, sb in bases:
                if nomeBase in nomeadas:
                    continue
                sb = sb[1] if isinstance(sb, tuple) else sb
                out.append((programa, nomeBase + sufixo, "-", tempo(sb), "base", "-", "-", tabela_metas.get((programa, nomeBase), ("", "", ""))[2]))
    return out


def main(arquivos):
    cabecalho = ("bench", "case", "ours", "baseline", "ratio", "aim", "met", "note")
    tabela = [cabecalho]
    tabela_metas = metas()
    for caminho in arquivos:
        programa = os.path.splitext(os.path.basename(caminho))[0]
        try:
            dados = ler(caminho)
            programa = programa_de(caminho, dados)
            tabela += linhas(programa, casos(caminho, dados), tabela_metas)
        except (OSError, ValueError, KeyError) as e:
            tabela.append((programa, f"(unreadable: {e})", "-", "-", "-", "-", "-", ""))
    larguras = [max(len(linha[i]) for linha in tabela) for i in range(len(cabecalho))]
    for k, linha in enumerate(tabela):
        print(" | ".join(c.ljust(larguras[i]) if i < 2 or i == len(cabecalho) - 1 else c.rjust(larguras[i]) for i, c in enumerate(linha)).rstrip())
        if k == 0:
            print("-+-".join("-" * w for w in larguras))
    contados = [l for l in tabela[1:] if l[6] in ("yes", "NO")]
    print(f"\n{len(tabela) - 1} rows; {sum(1 for l in tabela[1:] if l[4].endswith('x'))} with a ratio, "
          f"{sum(1 for l in tabela[1:] if l[4] == 'none')} without a baseline on purpose, {sum(1 for l in tabela[1:] if l[4] == '?')} unpaired; "
          f"aims met {sum(1 for l in contados if l[6] == 'yes')} of {len(contados)}")


if __name__ == "__main__":
    main(sys.argv[1:])
