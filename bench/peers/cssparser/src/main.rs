// The peer of the import benchmark: parses style sheets with cssparser in
// rules mode.  For every qualified rule it keeps the prelude text and each
// (name, value) pair of its declarations; at-rules are skipped together
// with their blocks.  Usage: cssparser-peer [--repeat N] FILE...
// Prints one line per file: path, bytes, best seconds of N parses, rules,
// declarations and a checksum of the kept text (so the results are used).
use cssparser::{
    AtRuleParser, CowRcStr, DeclarationListParser, DeclarationParser, ParseError, Parser,
    ParserInput, ParserState, QualifiedRuleParser, RuleListParser,
};
use std::time::Instant;

struct Rule<'i> {
    prelude: &'i str,
    declarations: Vec<(CowRcStr<'i>, &'i str)>,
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

struct Rules;

impl<'i> QualifiedRuleParser<'i> for Rules {
    type Prelude = &'i str;
    type QualifiedRule = Option<Rule<'i>>;
    type Error = ();
    fn parse_prelude<'t>(&mut self, input: &mut Parser<'i, 't>) -> Result<&'i str, ParseError<'i, ()>> {
        Ok(consume_rest(input))
    }
    fn parse_block<'t>(
        &mut self,
        prelude: &'i str,
        _start: &ParserState,
        input: &mut Parser<'i, 't>,
    ) -> Result<Option<Rule<'i>>, ParseError<'i, ()>> {
        let declarations = DeclarationListParser::new(input, Declarations)
            .filter_map(|item| item.ok())
            .collect();
        Ok(Some(Rule { prelude, declarations }))
    }
}

impl<'i> AtRuleParser<'i> for Rules {
    type Prelude = ();
    type AtRule = Option<Rule<'i>>;
    type Error = ();
    fn parse_prelude<'t>(&mut self, _name: CowRcStr<'i>, input: &mut Parser<'i, 't>) -> Result<(), ParseError<'i, ()>> {
        consume_rest(input);
        Ok(())
    }
    fn rule_without_block(&mut self, _prelude: (), _start: &ParserState) -> Result<Option<Rule<'i>>, ()> {
        Ok(None)
    }
    fn parse_block<'t>(
        &mut self,
        _prelude: (),
        _start: &ParserState,
        input: &mut Parser<'i, 't>,
    ) -> Result<Option<Rule<'i>>, ParseError<'i, ()>> {
        consume_rest(input);
        Ok(None)
    }
}

fn parse(css: &str) -> Vec<Rule<'_>> {
    let mut input = ParserInput::new(css);
    let mut parser = Parser::new(&mut input);
    RuleListParser::new_for_stylesheet(&mut parser, Rules)
        .filter_map(|item| item.ok().flatten())
        .collect()
}

// Folds everything the parse kept into one number.
fn digest(rules: &[Rule<'_>]) -> (usize, usize, u64) {
    let mut declarations = 0;
    let mut sum: u64 = 0;
    let mut add = |text: &str| {
        sum = sum.wrapping_mul(1_000_003).wrapping_add(text.len() as u64);
        if let Some(&b) = text.as_bytes().first() {
            sum = sum.wrapping_add(b as u64);
        }
    };
    for rule in rules {
        add(rule.prelude);
        for (name, value) in &rule.declarations {
            add(name);
            add(value);
            declarations += 1;
        }
    }
    (rules.len(), declarations, sum)
}

fn main() {
    let mut args: Vec<String> = std::env::args().skip(1).collect();
    let mut repeat = 1usize;
    if args.len() >= 2 && args[0] == "--repeat" {
        repeat = args[1].parse().expect("--repeat takes a number");
        args.drain(0..2);
    }
    if args.is_empty() {
        eprintln!("usage: cssparser-peer [--repeat N] FILE...");
        std::process::exit(2);
    }
    for path in &args {
        let bytes = std::fs::read(path).unwrap_or_else(|e| panic!("{path}: {e}"));
        // The style sheets are ANSI or UTF-8; bytes that are not UTF-8 are
        // replaced, as the parser takes text.
        let css = String::from_utf8_lossy(&bytes).into_owned();
        let mut best = f64::INFINITY;
        let mut kept = (0, 0, 0);
        for _ in 0..repeat.max(1) {
            let start = Instant::now();
            let rules = parse(&css);
            kept = digest(&rules);
            drop(rules);
            best = best.min(start.elapsed().as_secs_f64());
        }
        println!("{path}\t{}\t{best:.6}\t{}\t{}\t{:016x}", bytes.len(), kept.0, kept.1, kept.2);
    }
}
