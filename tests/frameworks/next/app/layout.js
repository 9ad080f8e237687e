export const metadata = { title: "Jane's shop" };

export default function RootLayout({ children }) {
  return (
    <html lang="en">
      <body>
        {children}
        <footer>
          Questions? <a href="mailto:shop@example.org?subject=Order%20question">shop@example.org</a>
        </footer>
      </body>
    </html>
  );
}
