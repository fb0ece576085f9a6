// Reads CSS files as the export writes them (Windows-1252) and checks each
// with css-tree: the text must parse without an error, every selector must
// parse as a selector list, and every declaration must match the CSS grammar
// of its property.  Prints one line per file and every problem; the exit
// status is 1 when there is any.
//
//   node check.mjs FILE...
import { readFileSync } from 'node:fs';
import * as csstree from 'css-tree';

const decoder = new TextDecoder('windows-1252');
let problems = 0;
for (const file of process.argv.slice(2)) {
  const text = decoder.decode(readFileSync(file));
  const found = [];
  const ast = csstree.parse(text, {
    positions: true,
    onParseError: (error) => found.push(`line ${error.line}: ${error.formattedMessage ?? error.message}`),
  });
  let rules = 0;
  let declarations = 0;
  csstree.walk(ast, {
    visit: 'Rule',
    enter(rule) {
      ++rules;
      if (rule.prelude.type !== 'SelectorList') {
        found.push(`line ${rule.loc.start.line}: not a selector: ${csstree.generate(rule.prelude)}`);
      }
    },
  });
  csstree.walk(ast, {
    visit: 'Declaration',
    enter(declaration) {
      ++declarations;
      const match = csstree.lexer.matchDeclaration(declaration);
      if (match.error) {
        found.push(`line ${declaration.loc.start.line}: ${declaration.property}: ${csstree.generate(declaration.value)}: ${match.error.message}`);
      }
    },
  });
  console.log(`${file}: ${rules} rules, ${declarations} declarations, ${found.length} problems`);
  for (const problem of found.slice(0, 20)) console.log(`  ${problem}`);
  if (found.length > 20) console.log(`  ... ${found.length - 20} more`);
  problems += found.length;
}
process.exit(problems === 0 ? 0 : 1);
