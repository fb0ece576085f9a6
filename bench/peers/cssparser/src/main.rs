// The peer of the import benchmark: parses style sheets with cssparser as a
// browser's style-sheet parser would, building every rule.  For every
// qualified rule, at the top level and inside at-rule blocks (whose
// contents are read as a rule list, as cssparser's rule-list parser does
// for nested rules), it keeps the prelude text and each (name, value) pair
// of its declarations; the blocks of at-rules that hold declarations
// (@font-face, @page, ...) are read as declaration lists.
// Usage: cssparser-peer [--samples N] [--min-time SECONDS] FILE...
// Prints one line per file: path, bytes, seconds of one parse (the median
// of N samples, each the mean over calls repeated for at least
// --min-time), rules, declarations and a checksum of the kept text (so
// that the results are used).
use cssparser::{
    AtRuleParser, CowRcStr, DeclarationListParser, DeclarationParser, ParseError, Parser,
    ParserInput, ParserState, QualifiedRuleParser, RuleListParser,
};
use std::time::Instant;

struct Rule<'i> {
    prelude: &'i str,
    declarations: Vec<(CowRcStr<'i>, &'i str)>,
}

enum Item<'i> {
    Rule(Rule<'i>),
    Nested(Vec<Item<'i>>),
    Nothing,
}

fn consume_rest<'i, 't>(input: &mut Parser<'i, 't>) -> &'i str {
    let start = input.position();
    while input.next_including_whitespace_and_comments().is_ok() {}
    input.slice_from(start)
}

struct Declarations;

impl<'i> DeclarationParser<'i> for Declarations {
    type Declaration = (CowRcStr<'i>, &'i str);
    type Error = ();
    fn parse_value<'t>(
        &mut self,
        name: CowRcStr<'i>,
        input: &mut Parser<'i, 't>,
    ) -> Result<Self::Declaration, ParseError<'i, ()>> {
        Ok((name, consume_rest(input)))
    }
}

impl<'i> AtRuleParser<'i> for Declarations {
    type Prelude = ();
    type AtRule = (CowRcStr<'i>, &'i str);
    type Error = ();
}

fn declarations<'i, 't>(input: &mut Parser<'i, 't>) -> Vec<(CowRcStr<'i>, &'i str)> {
    DeclarationListParser::new(input, Declarations)
        .filter_map(|item| item.ok())
        .collect()
}

fn rule_list<'i, 't>(input: &mut Parser<'i, 't>) -> Vec<Item<'i>> {
    RuleListParser::new_for_nested_rule(input, Rules)
        .filter_map(|item| item.ok())
        .collect()
}

struct Rules;

impl<'i> QualifiedRuleParser<'i> for Rules {
    type Prelude = &'i str;
    type QualifiedRule = Item<'i>;
    type Error = ();
    fn parse_prelude<'t>(&mut self, input: &mut Parser<'i, 't>) -> Result<&'i str, ParseError<'i, ()>> {
        Ok(consume_rest(input))
    }
    fn parse_block<'t>(
        &mut self,
        prelude: &'i str,
        _start: &ParserState,
        input: &mut Parser<'i, 't>,
    ) -> Result<Item<'i>, ParseError<'i, ()>> {
        Ok(Item::Rule(Rule { prelude, declarations: declarations(input) }))
    }
}

// The at-rules whose blocks hold declarations rather than rules.
fn holds_declarations(name: &str) -> bool {
    ["font-face", "page", "counter-style", "property", "font-palette-values", "viewport"]
        .iter()
        .any(|known| name.eq_ignore_ascii_case(known))
}

impl<'i> AtRuleParser<'i> for Rules {
    type Prelude = (bool, &'i str);
    type AtRule = Item<'i>;
    type Error = ();
    fn parse_prelude<'t>(
        &mut self,
        name: CowRcStr<'i>,
        input: &mut Parser<'i, 't>,
    ) -> Result<(bool, &'i str), ParseError<'i, ()>> {
        Ok((holds_declarations(&name), consume_rest(input)))
    }
    fn rule_without_block(&mut self, _prelude: (bool, &'i str), _start: &ParserState) -> Result<Item<'i>, ()> {
        Ok(Item::Nothing)
    }
    fn parse_block<'t>(
        &mut self,
        prelude: (bool, &'i str),
        _start: &ParserState,
        input: &mut Parser<'i, 't>,
    ) -> Result<Item<'i>, ParseError<'i, ()>> {
        if prelude.0 {
            Ok(Item::Rule(Rule { prelude: prelude.1, declarations: declarations(input) }))
        } else {
            Ok(Item::Nested(rule_list(input)))
        }
    }
}

fn parse(css: &str) -> Vec<Item<'_>> {
    let mut input = ParserInput::new(css);
    let mut parser = Parser::new(&mut input);
    RuleListParser::new_for_stylesheet(&mut parser, Rules)
        .filter_map(|item| item.ok())
        .collect()
}

// Folds everything the parse kept into (rules, declarations, checksum).
fn digest(items: &[Item<'_>], kept: &mut (usize, usize, u64)) {
    let add = |sum: &mut u64, text: &str| {
        *sum = sum.wrapping_mul(1_000_003).wrapping_add(text.len() as u64);
        if let Some(&b) = text.as_bytes().first() {
            *sum = sum.wrapping_add(b as u64);
        }
    };
    for item in items {
        match item {
            Item::Rule(rule) => {
                kept.0 += 1;
                add(&mut kept.2, rule.prelude);
                for (name, value) in &rule.declarations {
                    add(&mut kept.2, name);
                    add(&mut kept.2, value);
                    kept.1 += 1;
                }
            }
            Item::Nested(items) => digest(items, kept),
            Item::Nothing => {}
        }
    }
}

fn main() {
    let mut args: Vec<String> = std::env::args().skip(1).collect();
    let mut samples = 5usize;
    let mut min_time = 0.05f64;
    while args.len() >= 2 && args[0].starts_with("--") {
        match args[0].as_str() {
            "--samples" => samples = args[1].parse().expect("--samples takes a number"),
            "--min-time" => min_time = args[1].parse().expect("--min-time takes seconds"),
            other => panic!("unknown option {other}"),
        }
        args.drain(0..2);
    }
    if args.is_empty() {
        eprintln!("usage: cssparser-peer [--samples N] [--min-time SECONDS] FILE...");
        std::process::exit(2);
    }
    for path in &args {
        let bytes = std::fs::read(path).unwrap_or_else(|e| panic!("{path}: {e}"));
        // The style sheets are ANSI or UTF-8; bytes that are not UTF-8 are
        // replaced, as the parser takes text.
        let css = String::from_utf8_lossy(&bytes).into_owned();
        let mut times = Vec::with_capacity(samples.max(1));
        let mut kept = (0, 0, 0);
        for _ in 0..samples.max(1) {
            let start = Instant::now();
            let mut calls = 0u64;
            loop {
                let items = parse(&css);
                kept = (0, 0, 0);
                digest(&items, &mut kept);
                drop(items);
                calls += 1;
                if start.elapsed().as_secs_f64() >= min_time {
                    break;
                }
            }
            times.push(start.elapsed().as_secs_f64() / calls as f64);
        }
        times.sort_by(|a, b| a.partial_cmp(b).unwrap());
        let median = times[times.len() / 2];
        println!("{path}\t{}\t{median:.9}\t{}\t{}\t{:016x}", bytes.len(), kept.0, kept.1, kept.2);
    }
}
